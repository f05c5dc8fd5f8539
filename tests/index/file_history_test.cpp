/*
 * Checks how a file's version listing and the recycle bin are read from the service.
 * ParseFileHistory is fed hand-built replies that hold only the s3synchronize table, and the
 * results are compared as compact text. GetPreviousVersions and GetDeleteVersions then run against
 * a live service process for a new account, after uploads and a deletion have been reported
 * through the web calls. Each call gives an empty result, not a partial listing, when the service
 * refuses or cannot be reached.
 */
#include "index/history_calls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/digest.h"
#include "base/paths.h"
#include "tests/index/index_reply.h"
#include "tests/support/service_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/web/web_test_support.h"
#include "web/account.h"
#include "web/file_calls.h"
#include "web/folder_requests.h"

namespace vh::index {
namespace {

using namespace std::chrono_literals;
using test::FileXml;

// A listing's reply: the one table of the index it shares.
std::string Listing(const std::vector<test::ReplyRow>& rows) {
  // A fresh reply carries the other index tables; dropping them leaves s3synchronize as the only
  // table, filled with `rows`.
  test::IndexReply reply;
  for (const char* table : {"folderlist", "lastlogintime", "userpclist", "watcherfolderlist", "localwatcherfolderlist",
                            "vhgroup", "vhfriend", "sharefolder", "sharefolderfriend"})
    reply.Drop(table);
  for (const auto& row : rows) reply.Row("s3synchronize", row);
  return reply.Xml();
}

// Each row as "version act name", or the error.
std::string Describe(const std::optional<FileHistory>& history, const std::string& error) {
  // An empty result is described by its error text alone, so a test can tell a failure from an
  // empty listing, which reads "refused 0".
  if (!history) return "error: " + error;
  std::string text;
  for (const FileRow& row : history->rows) text += std::to_string(row.version) + " " + row.act + " " + row.filename + "; ";
  return text + "refused " + std::to_string(history->refused_rows.size());
}

TEST(ParseFileHistory, ReadsTheRowsInOrderAndRefusesWhatIsNoListing) {
  // Erasing the seventh field removes the size column, which makes the whole reply fail rather
  // than dropping one row.
  test::ReplyRow no_size = FileXml("F", "a.txt", "A");
  no_size.erase(no_size.begin() + 6);
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  // Cases cover kept order, an empty table, a refused name counted beside the kept row, a bare
  // status line, a missing table and a missing column.
  const Case cases[] = {
      {"versions, oldest first",
       Listing({FileXml("F", "Ünïcode name.txt", "A", "0123456789abcdef0123456789abcdef", "1"),
                FileXml("F", "Ünïcode name.txt", "E", "0123456789abcdef0123456789abcdef", "2")}),
       "1 A Ünïcode name.txt; 2 E Ünïcode name.txt; refused 0"},
      {"an empty listing", Listing({}), "refused 0"},
      {"a name that cannot be an entry is left out",
       Listing({FileXml("F", "../up", "D", "0123456789abcdef0123456789abcdef", "4"), FileXml("F", "ok", "D")}),
       "2 D ok; refused 1"},
      {"a refusal", "0\r\n", "error: not well-formed XML: No document element found at offset 3"},
      {"no table", "<index></index>", "error: no table \"s3synchronize\""},
      {"a row without its size", Listing({no_size}), "error: table \"s3synchronize\" row 1: no column \"size\""},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto history = ParseFileHistory(c.bytes, error);
    EXPECT_EQ(Describe(history, error), c.expected) << c.what;
  }
}

// The typed calls against the real stand-in: the versions of a file and the recycle bin, read.
TEST(FileHistoryCalls, ListTheServicesVersionsAndDeletedFilesDecoded) {
  vh::test::ServiceProcess service;
  vh::test::TempDir dir;
  const web::WebContext ctx = web::test::ContextFor(dir, service.Url(), service.CertPath());
  web::AccountInfo account;
  // The account is created and signed in on the service so the calls below run with its numbers
  // and password digest.
  ASSERT_EQ(web::CreateUser(ctx, "files@example.com", "", "files pw", "Desk", account, {}), web::kAccountSignedIn);
  const web::Caller caller{ctx, account.account_number, account.computer_number, account.password_digest, {}};
  const std::string root = base::NewGuidText(), name = "Déjà vu.odt";
  const std::string first = base::MD5Text("first"), second = base::MD5Text("second");
  ASSERT_TRUE(web::AddWatcherDir(caller, root, "Work", "/home/u/Work"));
  // The uploads are reported with 0 and then 1 in the fourth field and show up below as versions 1
  // and 2, with sizes 11 and 22.
  ASSERT_EQ(web::ReportUpload(caller, {root, first, name, 0, 11}).code, 1);
  ASSERT_EQ(web::ReportUpload(caller, {root, second, name, 1, 22}).code, 5);

  // Rows come oldest first: version 1 added (A), version 2 edited (E).
  auto versions = GetPreviousVersions(caller, {root, name}, web::kVersionsTimeout);
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->rows.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const FileRow& row = versions->rows[i];
    EXPECT_EQ(row.version, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(row.act, i == 0 ? "A" : "E");
    EXPECT_EQ(row.s3fileid, i == 0 ? first : second);
    EXPECT_EQ(row.size, i == 0 ? 11 : 22);
    EXPECT_EQ(row.filename, name);
    EXPECT_EQ(row.folderid, root);
    EXPECT_EQ(row.pcid, account.computer_number);
    // 19 characters is the length of a time such as "2011-03-01 10:00:00".
    EXPECT_EQ(row.lastmodifiedtime.size(), 19u);
  }
  auto deleted = GetDeleteVersions(caller, web::kDeletedFilesTimeout);
  ASSERT_TRUE(deleted);
  // Nothing has been deleted yet, so the bin is an empty listing rather than a failure.
  EXPECT_TRUE(deleted->rows.empty());

  ASSERT_TRUE(web::ReportFileDeleted(caller, {root, name, 2}, 10ms));
  deleted = GetDeleteVersions(caller, web::kDeletedFilesTimeout);
  ASSERT_TRUE(deleted);
  ASSERT_EQ(deleted->rows.size(), 1u);
  EXPECT_EQ(deleted->rows[0].filename, name);
  EXPECT_EQ(deleted->rows[0].folderid, root);
  EXPECT_EQ(deleted->rows[0].act, "D");
  // The deleted entry keeps the last version and its content id.
  EXPECT_EQ(deleted->rows[0].version, 2);
  EXPECT_EQ(deleted->rows[0].s3fileid, second);

  // A folder the account does not have is refused, which is no listing.
  EXPECT_FALSE(GetPreviousVersions(caller, {base::NewGuidText(), name}, web::kVersionsTimeout));
  // Nor is a service that does not answer.
  const web::Caller elsewhere{web::test::ContextFor(dir, "https://127.0.0.1:1", service.CertPath()),
                              caller.userid, caller.pcid, caller.password_digest, {}};
  // Port 1 on the loopback address gives no answer, so this tests the unreachable case apart from
  // the refused one above.
  EXPECT_FALSE(GetDeleteVersions(elsewhere, web::kDeletedFilesTimeout));
}

}  // namespace
}  // namespace vh::index
