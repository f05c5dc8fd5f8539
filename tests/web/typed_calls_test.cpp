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
#include "web/contact_calls.h"
#include "web/document_calls.h"
#include "web/file_calls.h"
#include "web/folder_calls.h"
#include "web/folder_requests.h"
#include "web/history_calls.h"
#include "web/share_calls.h"

namespace vh::web {
namespace {

using namespace std::chrono_literals;

// Each Describe overload turns a typed reply into one short string, so a whole step can be
// compared with a single EXPECT_EQ and a mismatch prints readably.
std::string Describe(const CheckReply& r) {
  // Both flags are printed, so a reply that was not decided cannot pass for a decided no.
  return std::string(r.decided ? "decided " : "undecided ") + (r.yes ? "yes" : "no");
}
std::string Describe(const CreateFolderReply& r) {
  // existing_folder_id is printed even when the folder was accepted, so an accepted step expects
  // it empty, as in "accepted existing=".
  return std::string(r.accepted ? "accepted" : "refused") + " existing=" + r.existing_folder_id;
}
std::string Describe(const DeleteFolderReply& r) {
  std::string text = r.accepted ? "accepted kept=" : "refused kept=";
  // Each kept id is followed by a comma, so a reply with no kept ids reads "accepted kept=".
  for (const std::string& id : r.kept_folder_ids) text += id + ",";
  return text;
}
// The service's times are its own; their form is checked, their value left out.
std::string Describe(const UploadReportReply& r) {
  // Matches four digits, a dash-separated two-digit month and day, then hh:mm:ss; any other form
  // is printed as it came so a mismatch shows it.
  const std::regex service_time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  // Only the count of lines is kept, not their text.
  return std::string(r.delivered ? "delivered" : "undelivered") + " code=" + std::to_string(r.code) +
         " conflict=" + r.conflict_name_base64 + " version=" + std::to_string(r.version) + " act=" + r.act +
         " time=" + (std::regex_match(r.time, service_time) ? "ok" : r.time) + " kept=" + r.kept_time + "/" +
         r.kept_content_id + " lines=" + std::to_string(r.lines.size());
}
// Plain flags and numeric codes print as they are, so a step can expect "accepted", "refused" or a
// code such as "9".
std::string Describe(bool accepted) { return accepted ? "accepted" : "refused"; }
std::string Describe(int code) { return std::to_string(code); }
std::string Describe(const DocumentReply& r, const std::string& table) {
  // Looks for the opening tag of the named table in the raw bytes, so "with X" means a <table
  // name="X"> element appears somewhere in the document.
  return std::string(r.delivered ? "delivered" : "undelivered") +
         (r.bytes.find("<table name=\"" + table + "\">") != std::string::npos ? " with " + table : " without " + table);
}

// A listing: whether it came, and how many rows its "s3synchronize" table holds (none when the
// reply is no such document, as a refusal "0" is not).
std::string Describe(const DocumentReply& r) {
  if (!r.delivered) return "undelivered";
  if (r.bytes.find("<table name=\"s3synchronize\">") == std::string::npos) return "delivered without s3synchronize";
  std::size_t rows = 0;
  // Counts every "<row>" in the whole document, starting each search one past the last hit; a
  // reply with one table of two rows gives rows=2.
  for (auto at = r.bytes.find("<row>"); at != std::string::npos; at = r.bytes.find("<row>", at + 1)) ++rows;
  return "delivered rows=" + std::to_string(rows);
}

// UsedBytesOfPurge reads a number only from a delivered reply whose first line is nothing but
// decimal digits that fit in int64. Anything else gives 0: a sign, a blank, an extra character,
// overflow, no lines at all, or an undelivered reply.
TEST(TypedCalls, APurgeReplyIsTheBytesInUseWhenItsFirstLineIsAllDigitsAndNotZero) {
  struct Case {
    bool delivered;
    std::vector<std::string> lines;
    std::int64_t used;
  };
  const Case cases[] = {
      {true, {"12345"}, 12345},
      {true, {"3221225472", ""}, 3221225472},  // above 2 GiB: the whole 64-bit count
      {true, {"9223372036854775807"}, 9223372036854775807},
      {true, {"0"}, 0},
      {true, {"0", "folder of another account"}, 0},
      {true, {"1"}, 1},
      {true, {""}, 0},
      {true, {" 12"}, 0},
      {true, {"12 "}, 0},
      {true, {"-12"}, 0},
      {true, {"+12"}, 0},
      {true, {"12a"}, 0},
      {true, {"9223372036854775808"}, 0},  // does not fit
      {true, {}, 0},
      {false, {"12345"}, 0},
  };
  for (const Case& c : cases) {
    TextReply reply;
    reply.delivered = c.delivered;
    reply.lines = c.lines;
    // Labels a failure by the first line, or by "(no lines)" when the reply has none.
    EXPECT_EQ(UsedBytesOfPurge(reply), c.used) << (c.lines.empty() ? "(no lines)" : c.lines[0]);
  }
}

// Each folder becomes id|name|path followed by a star, so the text ends with a star and an empty
// list gives an empty text.
TEST(TypedCalls, TheWizardsFolderListIsOneTextOfThreePartsPerFolder) {
  EXPECT_EQ(FolderListText({{"0A", "My Documents", "/home/u/Docs"}, {"0B", "Favorites", "/home/u/Pictures"}}),
            "0A|My Documents|/home/u/Docs*0B|Favorites|/home/u/Pictures*");
  EXPECT_EQ(FolderListText({}), "");
}

// Runs each step in order against one fresh service and one account. Later steps rely on the state
// that earlier ones leave, so reordering or removing a step changes what the rest should expect.
TEST(TypedCalls, EachRoundTripsAgainstTheService) {
  vh::test::ServiceProcess service;
  vh::test::TempDir dir;
  const WebContext ctx = test::ContextFor(dir, service.Url(), service.CertPath());
  AccountInfo account;
  ASSERT_EQ(CreateUser(ctx, "typed@example.com", "", "typed pw", "Desk", account, {}), kAccountSignedIn);
  // The caller bundles the context with the account's numbers and password digest; the trailing
  // member is left empty-initialized.
  const Caller caller{ctx, account.account_number, account.computer_number, account.password_digest, {}};
  // Folder ids are new GUIDs; twin has the same parent and name as docs, so the service names docs
  // as the existing folder.
  const std::string root = base::NewGuidText(), docs = base::NewGuidText(), twin = base::NewGuidText(),
                    notes = base::NewGuidText(), picked = base::NewGuidText();
  const std::string content = base::MD5Text("first"), other = base::MD5Text("second");
  // The pause given to the calls that take one, kept at 10 ms so the test stays quick.
  const auto repeat = 10ms;

  struct Step {
    const char* what;
    std::function<std::string()> call;
    std::string expected;
  };
  // The steps register and rebind a backup root, then make folder create and rename collide on a
  // name, and report the same upload twice. Then they query stored and known content, rename and
  // delete files, and fetch the index and the change report. Last, they remove the root, which
  // gives 9 while it is still bound and 1 once unbound, and send the wizard's folders.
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
         // Two folders go in one call; the next step sends another folder named Favorites under a
         // new id and expects a refusal.
         return Describe(SendVaneholdFolder(
             caller, {{base::NewGuidText(), "My Documents", "/home/u/Documents"}, {picked, "Favorites", "/home/u/P"}}));
       },
       "accepted"},
      {"a name taken among them",
       [&] { return Describe(SendVaneholdFolder(caller, {{base::NewGuidText(), "Favorites", "/home/u/F"}})); },
       "refused"},
  };
  // EXPECT_EQ rather than ASSERT lets every step run and report, and the step's what names any
  // step that differs.
  for (const Step& step : steps) EXPECT_EQ(step.call(), step.expected) << step.what;
}

TEST(TypedCalls, TheHistoryCallsRoundTripAgainstTheService) {
  vh::test::ServiceProcess service;
  vh::test::TempDir dir;
  const WebContext ctx = test::ContextFor(dir, service.Url(), service.CertPath());
  AccountInfo account;
  ASSERT_EQ(CreateUser(ctx, "history@example.com", "", "history pw", "Desk", account, {}), kAccountSignedIn);
  const Caller caller{ctx, account.account_number, account.computer_number, account.password_digest, {}};
  const std::string root = base::NewGuidText(), unknown = base::NewGuidText();
  const auto repeat = 10ms;
  // Every later upload and listing is under this root, so the test stops if the root cannot be
  // added.
  ASSERT_TRUE(AddWatcherDir(caller, root, "Work", "/home/u/Work"));
  // Three versions of a name with a blank and a non-ASCII letter, then it is deleted; another
  // file stays live.
  const std::string name = "Résumé v2.txt";
  // The first version of a name reports code 1 and each later one 5; the fourth upload starts a
  // second name, so it reports 1 again.
  ASSERT_EQ(ReportUpload(caller, {root, base::MD5Text("1"), name, 0, 1}).code, 1);
  ASSERT_EQ(ReportUpload(caller, {root, base::MD5Text("2"), name, 1, 2}).code, 5);
  ASSERT_EQ(ReportUpload(caller, {root, base::MD5Text("3"), name, 2, 3}).code, 5);
  ASSERT_EQ(ReportUpload(caller, {root, base::MD5Text("4"), "live.txt", 0, 4}).code, 1);
  // After this the name is deleted with three versions behind it, while live.txt stays.
  ASSERT_TRUE(ReportFileDeleted(caller, {root, name, 3}, repeat));

  struct Step {
    const char* what;
    std::function<std::string()> call;
    std::string expected;
  };
  // Nothing is in the object store, so the bytes in use stay 0 and every purge reads as a
  // failure: whether one happened shows in the listings after it.
  const Step steps[] = {
      {"a file's versions", [&] { return Describe(XMLPreviousVersions(caller, {root, name}, kVersionsTimeout)); },
       "delivered rows=3"},
      {"a name never held", [&] { return Describe(XMLPreviousVersions(caller, {root, "no.txt"}, kVersionsTimeout)); },
       "delivered rows=0"},
      {"a folder not the account's",
       [&] { return Describe(XMLPreviousVersions(caller, {unknown, name}, kDeletedFileVersionsTimeout)); },
       "delivered without s3synchronize"},
      {"the recycle bin", [&] { return Describe(XMLDeleteVersions(caller, kDeletedFilesTimeout)); },
       "delivered rows=1"},
      {"purge a live file", [&] { return Describe(static_cast<int>(EmptyDeletedFiles_onefile(caller, {root, "live.txt"}))); },
       "0"},
      {"it stays", [&] { return Describe(XMLPreviousVersions(caller, {root, "live.txt"}, kVersionsTimeout)); },
       "delivered rows=1"},
      {"purge the deleted file", [&] { return Describe(static_cast<int>(EmptyDeletedFiles_onefile(caller, {root, name}))); },
       "0"},
      {"its versions are gone", [&] { return Describe(XMLPreviousVersions(caller, {root, name}, kVersionsTimeout)); },
       "delivered rows=0"},
      {"the recycle bin is empty", [&] { return Describe(XMLDeleteVersions(caller, kDeletedFilesTimeout)); },
       "delivered rows=0"},
      {"delete the other", [&] { return Describe(ReportFileDeleted(caller, {root, "live.txt", 1}, repeat)); },
       "accepted"},
      {"in the recycle bin", [&] { return Describe(XMLDeleteVersions(caller, kDeletedFilesTimeout)); },
       "delivered rows=1"},
      {"empty it", [&] { return Describe(static_cast<int>(EmptyDeletedFiles(caller))); }, "0"},
      {"emptied", [&] { return Describe(XMLDeleteVersions(caller, kDeletedFilesTimeout)); }, "delivered rows=0"},
  };
  // Steps run in order and depend on each other, since the purges change the listings that later
  // steps read.
  for (const Step& step : steps) EXPECT_EQ(step.call(), step.expected) << step.what;
}

// Two accounts share one folder: the owner shares it and invites the member, and the steps check
// who may see the folder, leave the share and unshare it.
TEST(TypedCalls, TheShareCallsRoundTripAgainstTheService) {
  vh::test::ServiceProcess service;
  vh::test::TempDir dir;
  const WebContext ctx = test::ContextFor(dir, service.Url(), service.CertPath());
  AccountInfo owner_account, member_account;
  ASSERT_EQ(CreateUser(ctx, "owner@example.com", "Ówner", "owner pw", "Desk", owner_account, {}), kAccountSignedIn);
  ASSERT_EQ(CreateUser(ctx, "member@example.com", "", "member pw", "Box", member_account, {}), kAccountSignedIn);
  const Caller owner{ctx, owner_account.account_number, owner_account.computer_number, owner_account.password_digest, {}};
  const Caller member{ctx, member_account.account_number, member_account.computer_number,
                      member_account.password_digest, {}};
  const std::string folder = base::NewGuidText();
  ASSERT_TRUE(AddWatcherDir(owner, folder, "Shared work", "/home/u/Shared work"));
  ASSERT_EQ(ReportUpload(owner, {folder, base::MD5Text("1"), "plan ü.txt", 0, 1}).code, 1);
  // AddShareFolder yields the new share's number, or nothing when refused; later steps dereference
  // it, hence the ASSERT.
  const std::optional<std::int64_t> share =
      AddShareFolder(owner, {folder, base::MD5Text("token"), "owner@example.com", "Ówner"});
  ASSERT_TRUE(share);
  // Adds the member as a contact of the owner; the contact id is what the invitations and the
  // removal use.
  const NewIdReply contact = AddFriend(owner, {0, "member", "member@example.com"});
  ASSERT_TRUE(contact.accepted);
  // Invites one contact to the share; contact id 0 is used for the owner's own row.
  const auto invite = [&](std::int64_t contact_id) {
    return SendMail(owner, {*share, contact_id, "owner@example.com", "Ówner", "https://x/folder/t", "Hello",
                            "Shared work", "member", "member@example.com"});
  };
  // Lists the shared folder by the owner's userid and folder id, as seen by who; one row means the
  // uploaded file is visible.
  const auto items = [&](const Caller& who) {
    return Describe(GetShareItem(who, {owner.userid, folder}, kShareListTimeout));
  };
  // Asks, as the member, for the folders shared under user_name; only the member's own address
  // yields a sharefolder table.
  const auto joined = [&](const std::string& user_name) {
    return Describe(GetOtherShareFolder(member, user_name, kShareListTimeout), "sharefolder");
  };

  struct Step {
    const char* what;
    std::function<std::string()> call;
    std::string expected;
  };
  // Order matters: the member is removed, invited again and then leaves, so each browse step
  // expects the state that the steps above it leave.
  const Step steps[] = {
      {"the same folder again",
       [&] { return Describe(AddShareFolder(owner, {folder, base::MD5Text("t2"), "owner@example.com", "x"}).has_value()); },
       "refused"},
      {"the owner's own row", [&] { return Describe(invite(0)); }, "accepted"},
      {"the member", [&] { return Describe(invite(contact.id)); }, "accepted"},
      {"joined", [&] { return joined("member@example.com"); }, "delivered with sharefolder"},
      {"another's name", [&] { return joined("owner@example.com"); }, "delivered without sharefolder"},
      {"browsed by the member", [&] { return items(member); }, "delivered rows=1"},
      {"browsed by the owner", [&] { return items(owner); }, "delivered rows=1"},
      {"the member removed", [&] { return Describe(DelShareFolderFriend(owner, *share, contact.id)); }, "accepted"},
      {"browsed no more", [&] { return items(member); }, "delivered without s3synchronize"},
      {"invited again", [&] { return Describe(invite(contact.id)); }, "accepted"},
      {"leaving as another", [&] { return Describe(LeaveShareFolder(member, *share, "owner@example.com")); }, "refused"},
      {"leaving", [&] { return Describe(LeaveShareFolder(member, *share, "member@example.com")); }, "accepted"},
      {"left", [&] { return items(member); }, "delivered without s3synchronize"},
      {"unshared by another", [&] { return Describe(DelShareFolder(member, *share)); }, "refused"},
      {"unshared", [&] { return Describe(DelShareFolder(owner, *share)); }, "accepted"},
      {"unshared again", [&] { return Describe(DelShareFolder(owner, *share)); }, "refused"},
  };
  for (const Step& step : steps) EXPECT_EQ(step.call(), step.expected) << step.what;
}

}  // namespace
}  // namespace vh::web
