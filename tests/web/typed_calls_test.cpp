// The typed calls of the web interface against the real stand-in over HTTPS: each round-trips
// and its whole reply is compared, so a field name, a signed value or its order that the service
// does not take shows up as a refusal here.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "base/digest.h"
#include "base/paths.h"
#include "tests/support/service_fixture.h"
#include "tests/web/web_test_support.h"
#include "web/account.h"
#include "web/document_calls.h"
#include "web/file_calls.h"
#include "web/folder_calls.h"
#include "web/folder_requests.h"

namespace vh::web {
namespace {

using namespace std::chrono_literals;

std::string Describe(const CheckReply& r) {
  return std::string(r.decided ? "decided " : "undecided ") + (r.yes ? "yes" : "no");
}
std::string Describe(const CreateFolderReply& r) {
  return std::string(r.accepted ? "accepted" : "refused") + " existing=" + r.existing_folder_id;
}
std::string Describe(const DeleteFolderReply& r) {
  std::string text = r.accepted ? "accepted kept=" : "refused kept=";
  for (const std::string& id : r.kept_folder_ids) text += id + ",";
  return text;
}
// The service's times are its own; their form is checked, their value left out.
std::string Describe(const UploadReportReply& r) {
  const std::regex service_time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  return std::string(r.delivered ? "delivered" : "undelivered") + " code=" + std::to_string(r.code) +
         " conflict=" + r.conflict_name_base64 + " version=" + std::to_string(r.version) + " act=" + r.act +
         " time=" + (std::regex_match(r.time, service_time) ? "ok" : r.time) + " kept=" + r.kept_time + "/" +
         r.kept_content_id + " lines=" + std::to_string(r.lines.size());
}
std::string Describe(bool accepted) { return accepted ? "accepted" : "refused"; }
std::string Describe(int code) { return std::to_string(code); }
std::string Describe(const DocumentReply& r, const std::string& table) {
  return std::string(r.delivered ? "delivered" : "undelivered") +
         (r.bytes.find("<table name=\"" + table + "\">") != std::string::npos ? " with " + table : " without " + table);
}

TEST(TypedCalls, TheWizardsFolderListIsOneTextOfThreePartsPerFolder) {
  EXPECT_EQ(FolderListText({{"0A", "My Documents", "/home/u/Docs"}, {"0B", "Favorites", "/home/u/Pictures"}}),
            "0A|My Documents|/home/u/Docs*0B|Favorites|/home/u/Pictures*");
  EXPECT_EQ(FolderListText({}), "");
}

TEST(TypedCalls, EachRoundTripsAgainstTheService) {
  vh::test::ServiceProcess service;
  vh::test::TempDir dir;
  const WebContext ctx = test::ContextFor(dir, service.Url(), service.CertPath());
  AccountInfo account;
  ASSERT_EQ(CreateUser(ctx, "typed@example.com", "", "typed pw", "Desk", account, {}), kAccountSignedIn);
  const Caller caller{ctx, account.account_number, account.computer_number, account.password_digest, {}};
  const std::string root = base::NewGuidText(), docs = base::NewGuidText(), twin = base::NewGuidText(),
                    notes = base::NewGuidText(), picked = base::NewGuidText();
  const std::string content = base::MD5Text("first"), other = base::MD5Text("second");
  const auto repeat = 10ms;

  struct Step {
    const char* what;
    std::function<std::string()> call;
    std::string expected;
  };
  const Step steps[] = {
      {"add a backup folder", [&] { return Describe(AddWatcherDir(caller, root, "Work", "/home/u/Work")); },
       "accepted"},
      {"bind it elsewhere", [&] { return Describe(BindWatcherDir(caller, root, "/home/u/Work2")); }, "accepted"},
      {"create a folder", [&] { return Describe(CreateFolder(caller, {docs, root, "Docs"}, repeat)); },
       "accepted existing="},
      {"create its twin", [&] { return Describe(CreateFolder(caller, {twin, root, "Docs"}, repeat)); },
       "refused existing=" + docs},
      {"rename the folder", [&] { return Describe(RenameFolder(caller, {docs, "Papers"}, repeat)); },
       "accepted existing="},
      {"another folder", [&] { return Describe(CreateFolder(caller, {notes, root, "Notes"}, repeat)); },
       "accepted existing="},
      {"rename it into the taken name", [&] { return Describe(RenameFolder(caller, {notes, "Papers"}, repeat)); },
       "refused existing=" + docs},
      {"content not stored yet", [&] { return Describe(CheckContentStored(caller, {content}, repeat)); },
       "decided no"},
      {"report an upload", [&] { return Describe(ReportUpload(caller, {docs, content, "a.txt", 0, 5})); },
       "delivered code=1 conflict= version=1 act=A time=ok kept=/ lines=5"},
      {"report it again", [&] { return Describe(ReportUpload(caller, {docs, content, "a.txt", 1, 5})); },
       "delivered code=3 conflict= version=1 act=A time=ok kept=/ lines=5"},
      {"content stored now", [&] { return Describe(CheckContentStored(caller, {content}, repeat)); },
       "decided yes"},
      {"a version of the file", [&] { return Describe(CheckContentKnown(caller, {docs, "a.txt", content}, repeat)); },
       "decided yes"},
      {"not a version of it", [&] { return Describe(CheckContentKnown(caller, {docs, "a.txt", other}, repeat)); },
       "decided no"},
      {"rename the file", [&] { return Describe(ReportFileRenamed(caller, {docs, "a.txt", 1}, repeat)); },
       "accepted"},
      {"delete a file", [&] { return Describe(ReportFileDeleted(caller, {docs, "b.txt", 0}, repeat)); },
       "accepted"},
      {"delete the folder", [&] { return Describe(DeleteFolder(caller, {docs, ""}, repeat)); }, "accepted kept="},
      {"download the index", [&] { return Describe(FetchIndex(caller, {""}, 60s), "watcherfolderlist"); },
       "delivered with watcherfolderlist"},
      {"ask for a report", [&] { return Describe(FetchChangeReport(caller, {""}, 60s), "reporttime"); },
       "delivered with reporttime"},
      {"remove while bound", [&] { return Describe(PemanentlyDelFolder(caller, root, "Y")); }, "9"},
      {"unbind", [&] { return Describe(RemoveWatcherDir(caller, root)); }, "accepted"},
      {"remove", [&] { return Describe(PemanentlyDelFolder(caller, root, "Y")); }, "1"},
      {"the wizard's folders",
       [&] {
         return Describe(SendVaneholdFolder(
             caller, {{base::NewGuidText(), "My Documents", "/home/u/Documents"}, {picked, "Favorites", "/home/u/P"}}));
       },
       "accepted"},
      {"a name taken among them",
       [&] { return Describe(SendVaneholdFolder(caller, {{base::NewGuidText(), "Favorites", "/home/u/F"}})); },
       "refused"},
  };
  for (const Step& step : steps) EXPECT_EQ(step.call(), step.expected) << step.what;
}

}  // namespace
}  // namespace vh::web
