// The index and change-report documents byte for byte, as the client has always received them.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;

// The change-report endpoint. The test posts to it from the second computer with a report time
// before anything stored, so every row made in SetUp counts as changed.
constexpr const char* kReportPath = "/interface/win/report_d.php";
// Written into every stored time column in SetUp. The expected documents can then spell out each
// time, and only the element holding the current time needs masking.
constexpr const char* kFixedTime = "2026-01-02 03:04:05";
// A fixed 32-hex-digit folder id, so it can appear literally in kFolderRow. The account's random
// ids cannot appear literally and are renamed by Fixed instead.
constexpr const char* kFolderId = "0123456789ABCDEF0123456789ABCDEF";

class IndexDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name mixes a non-ASCII letter, an ampersand and angle brackets, so the expected
    // row pins how such a name is carried. A first line of "1" is success.
    ASSERT_EQ(ann.CreateFolder(kFolderId, ann.root, "Dócs & <more>"), "1");
    // Fields are folder, content id, name, computer, "0" and size; 42 and 7 reappear as <size>.
    // The plan file is reported first, so it gets id 1 and the note gets id 2, as kFileTable
    // expects.
    ASSERT_EQ(ann.Report({kFolderId, test::ContentId("plan"), "plan.txt", ann.pcid, "0", "42"}).at(0), "1");
    ASSERT_EQ(ann.Report({ann.root, test::ContentId("note"), "note.txt", ann.pcid, "0", "7"}).at(0), "1");
    // Every stored time the same, so that the documents are fixed but for the time now.
    auto db = test::OpenStateOf(service);
    // Each table's time column is overwritten. If one were left alone, its row would carry the
    // real creation time and neither expected document could match.
    for (const char* sql : {"UPDATE folders SET created_at = ?", "UPDATE subfolders SET modified_at = ?",
                            "UPDATE files SET modified_at = ?", "UPDATE folder_bindings SET bound_at = ?"})
      ASSERT_TRUE(db->Execute(sql, {std::string(kFixedTime)}));
  }

  // The body with the account's random ids named, and the time now (`element`) left out.
  std::string Fixed(std::string body, const std::string& element) const {
    // Only the text between this element's open and close tags becomes NOW; [^<]* keeps the match
    // inside one element. For example, "<reporttime>…</reporttime>" becomes
    // "<reporttime>NOW</reporttime>".
    body = std::regex_replace(body, std::regex("<" + element + ">[^<]*</" + element + ">"),
                              "<" + element + ">NOW</" + element + ">");
    // Every occurrence of the root id and of both content ids is renamed. Each search restarts
    // from the beginning, and it ends because no replacement name contains the value it replaces.
    for (auto [value, name] : {std::pair{ann.root, "ROOT"}, {test::ContentId("plan"), "PLAN"},
                               {test::ContentId("note"), "NOTE"}})
      for (auto at = body.find(value); at != std::string::npos; at = body.find(value))
        body.replace(at, value.size(), name);
    return body;
  }

  // Members are built in declaration order, so the service runs before `ann` registers against it.
  // `pc2` then adds the second computer listed as pcid 2 in userpclist.
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  std::string pc2 = ann.SecondComputer("ann-desktop");
};

// What both documents hold of the folder and the files made in SetUp.
const std::string kFolderRow =
    "<row><folderid>0123456789ABCDEF0123456789ABCDEF</folderid><prefolderid>ROOT</prefolderid>"
    "<foldername>RMOzY3MgJiA8bW9yZT4=</foldername><act>A</act>"
    "<lastmodifiedtime>2026-01-02 03:04:05</lastmodifiedtime><pcid>1</pcid></row>";
// Shared by both documents: rows in id order, each name encoded, both made by computer 1.
const std::string kFileTable =
    "<table name=\"s3synchronize\">"
    "<row><id>1</id><s3fileid>PLAN</s3fileid><folderid>0123456789ABCDEF0123456789ABCDEF</folderid>"
    "<act>A</act><filename>cGxhbi50eHQ=</filename><version>1</version><size>42</size><pcid>1</pcid>"
    "<lastmodifiedtime>2026-01-02 03:04:05</lastmodifiedtime></row>"
    "<row><id>2</id><s3fileid>NOTE</s3fileid><folderid>ROOT</folderid><act>A</act>"
    "<filename>bm90ZS50eHQ=</filename><version>1</version><size>7</size><pcid>1</pcid>"
    "<lastmodifiedtime>2026-01-02 03:04:05</lastmodifiedtime></row></table>";

// The root folder's row is the only one with an empty prefolderid. The tables must come in exactly
// this order, and the four sharing tables are present but empty.
TEST_F(IndexDocumentTest, TheIndexIsTheSameDocumentAsEver) {
  EXPECT_EQ(Fixed(ann.Index(), "lastlogintime"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><index>"
            "<table name=\"folderlist\">"
            "<row><folderid>ROOT</folderid><prefolderid></prefolderid><foldername>TXkgVmFuZWhvbGQ=</foldername>"
            "<act>A</act><lastmodifiedtime>2026-01-02 03:04:05</lastmodifiedtime><pcid>1</pcid></row>" +
                kFolderRow + "</table>" + kFileTable +
                "<table name=\"lastlogintime\"><row><lastlogintime>NOW</lastlogintime></row></table>"
                "<table name=\"userpclist\">"
                "<row><pcname>YW5uQGV4YW1wbGUuY29tLXBjMQ==</pcname><pcid>1</pcid></row>"
                "<row><pcname>YW5uLWRlc2t0b3A=</pcname><pcid>2</pcid></row></table>"
                "<table name=\"watcherfolderlist\">"
                "<row><foldername>TXkgVmFuZWhvbGQ=</foldername><folderid>ROOT</folderid>"
                "<lastmodifiedtime>2026-01-02 03:04:05</lastmodifiedtime><pcid>1</pcid></row></table>"
                "<table name=\"localwatcherfolderlist\">"
                "<row><folderpath>L2hvbWUvYW5uL0Rlc2t0b3AvTXkgVmFuZUhvbGQ=</folderpath>"
                "<folderid>ROOT</folderid><pcid>1</pcid></row></table>"
                "<table name=\"vhgroup\"></table><table name=\"vhfriend\"></table>"
                "<table name=\"sharefolder\"></table><table name=\"sharefolderfriend\"></table></index>");
}

// Signed with the account and the asking computer. The report carries only the subfolder row, the
// file table and the report time, not the root row or the other index tables.
TEST_F(IndexDocumentTest, TheChangeReportIsTheSameDocumentAsEver) {
  const test::HttpsReply report =
      ann.Post(kReportPath, {"userid=" + ann.userid, "pcid=" + pc2, "reporttime=2000-01-01 00:00:00"},
               ann.userid + pc2);
  // On a transport failure the status stays 0, and libcurl's message is printed.
  ASSERT_EQ(report.status, 200) << report.error;
  EXPECT_EQ(Fixed(report.body, "reporttime"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><index><table name=\"folderlist\">" + kFolderRow +
                "</table>" + kFileTable +
                "<table name=\"reporttime\"><row><reporttime>NOW</reporttime></row></table></index>");
}

}  // namespace
}  // namespace vh::service
