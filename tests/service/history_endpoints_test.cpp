// A file's versions, the recycle bin and its purges, against the real service process and its
// object store.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/service/file_requests.h"
#include "tests/service/s3_test_support.h"

namespace vh::service {
namespace {

using test::Client;

// Names travel Base64-encoded in the filename field and in listed rows, so the tests build and
// compare that field through this helper.
std::string B64(const std::string& text) { return base::Base64Encode(text); }

// Each test gets its own service process with two accounts, ann and bob, so every test starts from
// empty state and object storage.
class HistoryEndpointsTest : public ::testing::Test {
 protected:
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  Client bob{service, "bob@example.com", "pw-bob"};
  // Three content ids used as the contents of successive versions, so a listing shows which
  // version holds which content.
  const std::string c1 = test::ContentId("one"), c2 = test::ContentId("two"), c3 = test::ContentId("three");

  // Each listed entry as "version act content size computer name folder", the name decoded; the
  // time must be a service time and the id the file's.
  std::vector<std::string> Listed(const test::HttpsReply& reply) {
    // Status and content type are non-fatal expectations, so a bad reply still yields its rows
    // (possibly none) and the caller's comparison shows the difference; rfind at position 0 checks
    // that the type starts with text/xml.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type.rfind("text/xml", 0), 0u) << reply.body;
    std::vector<std::string> out;
    // Each row of the reply's s3synchronize index becomes one string.
    for (auto& row : test::IndexRows(reply.body, "s3synchronize")) {
      // The time must be in the service's "YYYY-MM-DD hh:mm:ss" form.
      EXPECT_TRUE(std::regex_match(row["lastmodifiedtime"], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
      // The listed id is checked against the files row for that folder and decoded name; a name
      // that does not decode becomes "?".
      EXPECT_EQ(row["id"], FileId(row["folderid"], base::Base64Decode(row["filename"]).value_or("?")));
      // Field order matches the expected strings in the tests, for example "1 A <c1> 3 <pcid>
      // a.txt <root>".
      out.push_back(row["version"] + " " + row["act"] + " " + row["s3fileid"] + " " + row["size"] + " " +
                    row["pcid"] + " " + base::Base64Decode(row["filename"]).value_or("?") + " " +
                    row["folderid"]);
    }
    return out;
  }
  // Reads the file row's id straight from the service's state, so a listed id can be compared with
  // it.
  std::string FileId(const std::string& folder, const std::string& name) {
    return test::OpenStateOf(service)->QueryText(
        "SELECT file_id FROM files WHERE folder_id = ? AND file_name = ?", {folder, name});
  }
  std::int64_t UsedBytes(const Client& who) {
    // accounts are keyed by a numeric id while the client holds its userid as text, so std::stoll
    // converts it and throws if it is not a number.
    return test::OpenStateOf(service)
        ->Query("SELECT used_bytes FROM accounts WHERE account_id = ?", {std::stoll(who.userid)})
        .AsInt("used_bytes");
  }
  // Every file and version row and every account's bytes in use, to see that nothing changed.
  std::string State() {
    // Each of the three group_concat results covers a whole table, so any change to a file row, a
    // version row or any account's bytes in use changes the joined string.
    auto db = test::OpenStateOf(service);
    return db->QueryText("SELECT group_concat(file_id || folder_id || file_name || version || act, ';') FROM files") +
           "|" +
           db->QueryText("SELECT group_concat(file_id || '.' || version || content_id, ';') FROM file_versions") +
           "|" + db->QueryText("SELECT group_concat(account_id || ':' || used_bytes, ';') FROM accounts");
  }
  void Store(const Client& who, const std::string& content, const std::string& body) {
    // ASSERT_EQ inside a void helper ends only this helper on failure; gtest still records the
    // failure against the test.
    ASSERT_EQ(test::PutContentObject(service, test::S3AccountOf(service, who.userid), content, body), 200);
  }
  long Head(const Client& who, const std::string& content) {
    // Answers the HTTP status of a HEAD on the account's object: the tests read 200 as stored and
    // 404 as gone.
    return test::HeadContentObject(service, test::S3AccountOf(service, who.userid), content);
  }
};

TEST_F(HistoryEndpointsTest, EveryVersionIsListedOldestFirstAndARestoreBecomesTheCurrentOne) {
  // A second computer of ann's, so versions can come from two computers.
  const std::string desk = ann.SecondComputer("ann-desk");
  const std::string sub = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(sub, ann.root, "docs"), "1");
  ASSERT_EQ(ann.Report({ann.root, c1, "a.txt", ann.pcid, "0", "3"}).at(0), "1");
  // A report of an existing name with the previous version number is an edit and answers "5",
  // where the first upload answered "1".
  ASSERT_EQ(ann.Report({ann.root, c2, "a.txt", desk, "1", "4"}).at(0), "5");
  ASSERT_EQ(ann.Report({ann.root, c3, "a.txt", ann.pcid, "2", "5"}).at(0), "5");
  // The same name in another folder and another name in the folder are other files.
  ASSERT_EQ(ann.Report({sub, c2, "a.txt", ann.pcid, "0", "4"}).at(0), "1");
  ASSERT_EQ(ann.Report({ann.root, c2, "b.txt", ann.pcid, "0", "4"}).at(0), "1");

  // Common tail of each a.txt row in the root: name, then folder id.
  const std::string at = " a.txt " + ann.root;
  // Versions come oldest first; the first is act A and later ones act E, each with its own
  // computer and size.
  EXPECT_EQ(Listed(ann.FileVersions(ann.root, B64("a.txt"))),
            (std::vector<std::string>{"1 A " + c1 + " 3 " + ann.pcid + at, "2 E " + c2 + " 4 " + desk + at,
                                      "3 E " + c3 + " 5 " + ann.pcid + at}));
  EXPECT_EQ(Listed(ann.FileVersions(sub, B64("a.txt"))),
            (std::vector<std::string>{"1 A " + c2 + " 4 " + ann.pcid + " a.txt " + sub}));

  // A restore is the chosen version's content reported as an upload: the next version, and the
  // name's current row, so every other computer hears of it as an edit in its change report.
  ASSERT_EQ(ann.Report({ann.root, c1, "a.txt", desk, "3", "3"}).at(0), "5");
  // The restore added a fourth version rather than rewriting version 1.
  const auto after_restore = Listed(ann.FileVersions(ann.root, B64("a.txt")));
  ASSERT_EQ(after_restore.size(), 4u);
  EXPECT_EQ(after_restore.back(), "4 E " + c1 + " 3 " + desk + at);
  // The restored version's own service time is used as the report time, so the change report
  // covers that version but not the earlier uploads.
  const std::string restored_at = test::IndexRows(ann.FileVersions(ann.root, B64("a.txt")).body, "s3synchronize")
                                      .back()["lastmodifiedtime"];
  // Asked by ann's first computer, which did not make the restore, so the change is news to it.
  const auto report = ann.Post(protocol::kReportPath,
                               {"userid=" + ann.userid, "pcid=" + ann.pcid, "reporttime=" + restored_at},
                               ann.userid + ann.pcid);
  std::vector<std::string> reported;
  for (auto& row : test::IndexRows(report.body, "s3synchronize"))
    reported.push_back(base::Base64Decode(row["filename"]).value_or("?") + " " + row["version"] + " " +
                       row["act"] + " " + row["s3fileid"] + " " + row["pcid"]);
  // Only the restored version appears: a.txt at version 4, act E, content c1, from desk.
  EXPECT_EQ(reported, std::vector<std::string>{"a.txt 4 E " + c1 + " " + desk});

  // A deleted file keeps its versions; a name the folder never held has none.
  ASSERT_EQ(ann.DeleteFile(ann.root, "a.txt"), "1");
  // Deleting marks the name but leaves its version list exactly as after the restore.
  EXPECT_EQ(Listed(ann.FileVersions(ann.root, B64("a.txt"))), after_restore);
  EXPECT_TRUE(Listed(ann.FileVersions(ann.root, B64("never.txt"))).empty());
}

TEST_F(HistoryEndpointsTest, TheRecycleBinListsTheAccountsDeletedFilesWithTheirFolders) {
  const std::string sub = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(sub, ann.root, "docs"), "1");
  ASSERT_EQ(ann.Report({ann.root, c1, "gone.txt", ann.pcid, "0", "3"}).at(0), "1");
  ASSERT_EQ(ann.Report({ann.root, c2, "gone.txt", ann.pcid, "1", "4"}).at(0), "5");
  ASSERT_EQ(ann.Report({ann.root, c3, "kept.txt", ann.pcid, "0", "5"}).at(0), "1");
  ASSERT_EQ(ann.Report({sub, c3, "inner.txt", ann.pcid, "0", "5"}).at(0), "1");
  ASSERT_EQ(bob.Report({bob.root, c1, "bobs.txt", bob.pcid, "0", "3"}).at(0), "1");
  // Nothing has been deleted yet, so the bin is empty.
  EXPECT_TRUE(Listed(ann.DeletedFiles()).empty());

  ASSERT_EQ(ann.DeleteFile(ann.root, "gone.txt"), "1");
  // Deleting the folder sends inner.txt to the recycle bin although it was never deleted by name.
  ASSERT_EQ(ann.DeleteFolder(sub), "1");  // its file goes to the recycle bin with it
  ASSERT_EQ(bob.DeleteFile(bob.root, "bobs.txt"), "1");
  // Each deleted file appears once, as its latest version with act D: gone.txt at version 2 with
  // c2 and size 4; bob's deleted file is absent.
  EXPECT_EQ(Listed(ann.DeletedFiles()),
            (std::vector<std::string>{"2 D " + c2 + " 4 " + ann.pcid + " gone.txt " + ann.root,
                                      "1 D " + c3 + " 5 " + ann.pcid + " inner.txt " + sub}));
  EXPECT_EQ(Listed(bob.DeletedFiles()),
            (std::vector<std::string>{"1 D " + c1 + " 3 " + bob.pcid + " bobs.txt " + bob.root}));
  // A file of a deleted folder still has its versions listed, as the recycle bin shows them.
  EXPECT_EQ(Listed(ann.FileVersions(sub, B64("inner.txt"))),
            (std::vector<std::string>{"1 A " + c3 + " 5 " + ann.pcid + " inner.txt " + sub}));

  // Brought back by an upload: out of the recycle bin.
  ASSERT_EQ(ann.Report({ann.root, c1, "gone.txt", ann.pcid, "2", "3"}).at(0), "2");
  // The upload answered "2" and took gone.txt out of the bin, leaving only inner.txt.
  EXPECT_EQ(Listed(ann.DeletedFiles()),
            (std::vector<std::string>{"1 D " + c3 + " 5 " + ann.pcid + " inner.txt " + sub}));
}

TEST_F(HistoryEndpointsTest, PurgingOneFileDeletesTheObjectsOnlyItNamedAndLowersTheBytesInUse) {
  const std::string only = test::ContentId("only"), shared = test::ContentId("shared");
  ASSERT_EQ(ann.Report({ann.root, only, "a.txt", ann.pcid, "0", "7"}).at(0), "1");
  ASSERT_EQ(ann.Report({ann.root, shared, "a.txt", ann.pcid, "1", "9"}).at(0), "5");
  ASSERT_EQ(ann.Report({ann.root, shared, "b.txt", ann.pcid, "0", "9"}).at(0), "1");
  ASSERT_EQ(bob.Report({bob.root, only, "a.txt", bob.pcid, "0", "7"}).at(0), "1");
  // Object sizes differ per account (1000, 300, 50), so each byte count shows which objects are
  // counted.
  Store(ann, only, std::string(1000, 'o'));
  Store(ann, shared, std::string(300, 's'));
  Store(bob, only, std::string(50, 'b'));
  ASSERT_EQ(ann.DeleteFile(ann.root, "a.txt"), "1");
  ASSERT_EQ(bob.DeleteFile(bob.root, "a.txt"), "1");
  const std::int64_t ann_before = UsedBytes(ann), bob_before = UsedBytes(bob);
  // 1000 for the object only a.txt names plus 300 for the shared one, counted once although two
  // names use it.
  ASSERT_EQ(ann_before, 1300);

  // The purge answers the bytes still in use: 1300 minus the 1000 of the object only a.txt named
  // leaves 300.
  EXPECT_EQ(ann.PurgeFile(ann.root, B64("a.txt")), "300");
  EXPECT_EQ(UsedBytes(ann), 300);
  EXPECT_EQ(Head(ann, only), 404);
  EXPECT_EQ(Head(ann, shared), 200);  // b.txt still names it
  EXPECT_EQ(Head(bob, only), 200);    // another account's object
  EXPECT_EQ(UsedBytes(bob), bob_before);
  // The purged name has no versions left and leaves the bin.
  EXPECT_TRUE(Listed(ann.FileVersions(ann.root, B64("a.txt"))).empty());
  EXPECT_TRUE(Listed(ann.DeletedFiles()).empty());
  EXPECT_EQ(Listed(ann.FileVersions(ann.root, B64("b.txt"))),
            (std::vector<std::string>{"1 A " + shared + " 9 " + ann.pcid + " b.txt " + ann.root}));
  // The index no longer lists the purged name either.
  for (auto& row : test::IndexRows(ann.Index(), "s3synchronize")) EXPECT_NE(row["filename"], B64("a.txt"));
  // A second purge of the same name is refused with "0".
  EXPECT_EQ(ann.PurgeFile(ann.root, B64("a.txt")), "0");  // purged already
  // Bob's deleted a.txt, with the same content id, is untouched.
  EXPECT_EQ(Listed(bob.DeletedFiles()).size(), 1u);

  // The name is free: an upload starts it anew.
  EXPECT_EQ(ann.Report({ann.root, only, "a.txt", ann.pcid, "2", "7"}).at(0), "1");
}

TEST_F(HistoryEndpointsTest, EmptyingPurgesEveryDeletedFileOfTheAccountOnly) {
  const std::string sub = base::NewGuidText();
  const std::string gone = test::ContentId("gone"), inner = test::ContentId("inner"),
                    live = test::ContentId("live");
  ASSERT_EQ(ann.CreateFolder(sub, ann.root, "docs"), "1");
  ASSERT_EQ(ann.Report({ann.root, gone, "gone.txt", ann.pcid, "0", "1"}).at(0), "1");
  ASSERT_EQ(ann.Report({ann.root, live, "gone.txt", ann.pcid, "1", "1"}).at(0), "5");
  ASSERT_EQ(ann.Report({ann.root, live, "live.txt", ann.pcid, "0", "1"}).at(0), "1");
  ASSERT_EQ(ann.Report({sub, inner, "inner.txt", ann.pcid, "0", "1"}).at(0), "1");
  ASSERT_EQ(bob.Report({bob.root, gone, "bobs.txt", bob.pcid, "0", "1"}).at(0), "1");
  // Three objects of 100 bytes each, so ann starts at 300.
  for (const auto& content : {gone, inner, live}) Store(ann, content, std::string(100, 'x'));
  Store(bob, gone, std::string(40, 'b'));
  ASSERT_EQ(ann.DeleteFile(ann.root, "gone.txt"), "1");
  ASSERT_EQ(ann.DeleteFolder(sub), "1");
  ASSERT_EQ(bob.DeleteFile(bob.root, "bobs.txt"), "1");
  ASSERT_EQ(UsedBytes(ann), 300);

  // gone.txt's versions named gone and live, and inner.txt named inner; live is still named by
  // live.txt and stays, so 100 bytes remain.
  EXPECT_EQ(ann.EmptyRecycleBin(), "100");
  EXPECT_EQ(UsedBytes(ann), 100);
  EXPECT_EQ(Head(ann, gone), 404);
  EXPECT_EQ(Head(ann, inner), 404);
  EXPECT_EQ(Head(ann, live), 200);
  EXPECT_TRUE(Listed(ann.DeletedFiles()).empty());
  EXPECT_EQ(Listed(ann.FileVersions(ann.root, B64("live.txt"))).size(), 1u);
  EXPECT_EQ(Listed(bob.DeletedFiles()).size(), 1u);
  EXPECT_EQ(Head(bob, gone), 200);
  // Snapshot after emptying, to show that a second emptying changes nothing.
  const std::string emptied = State();
  // With nothing left to purge the answer is still the bytes in use.
  EXPECT_EQ(ann.EmptyRecycleBin(), "100");  // nothing left to purge
  EXPECT_EQ(State(), emptied);

  // A purge that leaves nothing stored answers "0" like a refusal, but has happened.
  EXPECT_EQ(bob.EmptyRecycleBin(), "0");
  // Bob's purge did happen: his bytes fell to 0 and his object is gone.
  EXPECT_EQ(UsedBytes(bob), 0);
  EXPECT_EQ(Head(bob, gone), 404);
  EXPECT_TRUE(Listed(bob.DeletedFiles()).empty());
}

TEST_F(HistoryEndpointsTest, RefusalsAnswerZeroAndChangeNothing) {
  const std::string sub = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(sub, ann.root, "docs"), "1");
  ASSERT_EQ(ann.Report({ann.root, c1, "gone.txt", ann.pcid, "0", "3"}).at(0), "1");
  ASSERT_EQ(ann.Report({ann.root, c2, "live.txt", ann.pcid, "0", "3"}).at(0), "1");
  ASSERT_EQ(bob.Report({bob.root, c3, "bobs.txt", bob.pcid, "0", "3"}).at(0), "1");
  Store(ann, c1, "one");
  Store(bob, c3, "three");
  ASSERT_EQ(ann.DeleteFile(ann.root, "gone.txt"), "1");
  ASSERT_EQ(bob.DeleteFile(bob.root, "bobs.txt"), "1");
  // Snapshot of every file, version and account byte count before the refusals.
  const std::string before = State();

  // One refused request each: the client that sends it, the endpoint, its form fields, the text it
  // signs and the password it signs with, where "wrong" gives a bad signature.
  struct Case {
    const char* what;
    const Client* who;
    const char* path;
    web::FormFields fields;
    std::string signed_text, password;
  };
  // Short alias, as ann's id appears in most cases.
  const std::string& a = ann.userid;
  const std::string unknown = base::NewGuidText();
  const std::string gone = "filename=" + B64("gone.txt");
  // The version list signs the user and folder ids; emptying and purging sign the user id alone,
  // so a case signed with fewer fields than its endpoint expects is refused by signature.
  const Case cases[] = {
      {"versions of another account's folder", &bob, test::kFileVersionsPath,
       {"userid=" + bob.userid, "folderid=" + ann.root, gone}, bob.userid + ann.root, ""},
      {"versions in an unknown folder", &ann, test::kFileVersionsPath,
       {"userid=" + a, "folderid=" + unknown, gone}, a + unknown, ""},
      {"versions signed without the folder", &ann, test::kFileVersionsPath,
       {"userid=" + a, "folderid=" + ann.root, gone}, a, ""},
      {"versions with a bad signature", &ann, test::kFileVersionsPath,
       {"userid=" + a, "folderid=" + ann.root, gone}, a + ann.root, "wrong"},
      {"versions without the name", &ann, test::kFileVersionsPath,
       {"userid=" + a, "folderid=" + ann.root}, a + ann.root, ""},
      {"versions of a name not Base64", &ann, test::kFileVersionsPath,
       {"userid=" + a, "folderid=" + ann.root, "filename=***"}, a + ann.root, ""},
      {"versions of a name with a slash", &ann, test::kFileVersionsPath,
       {"userid=" + a, "folderid=" + ann.root, "filename=" + B64("x/gone.txt")}, a + ann.root, ""},
      {"the recycle bin with a bad signature", &ann, test::kDeletedFilesPath, {"userid=" + a}, a, "wrong"},
      {"the recycle bin of nobody", &ann, test::kDeletedFilesPath, {}, "", ""},
      {"emptying with a bad signature", &ann, test::kEmptyRecycleBinPath, {"userid=" + a}, a, "wrong"},
      {"emptying another account's bin", &bob, test::kEmptyRecycleBinPath, {"userid=" + a}, a, ""},
      {"emptying named twice", &ann, test::kEmptyRecycleBinPath, {"userid=" + a, "userid=" + a}, a, ""},
      {"purging in another account's folder", &bob, test::kPurgeDeletedFilePath,
       {"userid=" + bob.userid, "folderid=" + ann.root, gone}, bob.userid, ""},
      {"purging another account's file as its owner's folder", &ann, test::kPurgeDeletedFilePath,
       {"userid=" + a, "folderid=" + bob.root, "filename=" + B64("bobs.txt")}, a, ""},
      {"purging in an unknown folder", &ann, test::kPurgeDeletedFilePath,
       {"userid=" + a, "folderid=" + unknown, gone}, a, ""},
      {"purging in the wrong folder", &ann, test::kPurgeDeletedFilePath,
       {"userid=" + a, "folderid=" + sub, gone}, a, ""},
      {"purging a live file", &ann, test::kPurgeDeletedFilePath,
       {"userid=" + a, "folderid=" + ann.root, "filename=" + B64("live.txt")}, a, ""},
      {"purging an unknown name", &ann, test::kPurgeDeletedFilePath,
       {"userid=" + a, "folderid=" + ann.root, "filename=" + B64("never.txt")}, a, ""},
      {"purging a name not Base64", &ann, test::kPurgeDeletedFilePath,
       {"userid=" + a, "folderid=" + ann.root, "filename=***"}, a, ""},
      {"purging dot dot", &ann, test::kPurgeDeletedFilePath,
       {"userid=" + a, "folderid=" + ann.root, "filename=" + B64("..")}, a, ""},
      {"purging with a bad signature", &ann, test::kPurgeDeletedFilePath,
       {"userid=" + a, "folderid=" + ann.root, gone}, a, "wrong"},
      {"purging without the folder", &ann, test::kPurgeDeletedFilePath, {"userid=" + a, gone}, a, ""},
      {"purging the name given twice", &ann, test::kPurgeDeletedFilePath,
       {"userid=" + a, "folderid=" + ann.root, gone, "filename=" + B64("live.txt")}, a, ""},
  };
  // Every refusal must come back as HTTP 200 with exactly "0\r\n" as its body.
  for (const Case& c : cases) {
    const test::HttpsReply reply = c.who->Post(c.path, c.fields, c.signed_text, c.password);
    EXPECT_EQ(reply.status, 200) << c.what;
    EXPECT_EQ(reply.body, "0\r\n") << c.what;
  }
  // No table or byte count changed, and both stored objects are still there.
  EXPECT_EQ(State(), before);
  EXPECT_EQ(Head(ann, c1), 200);
  EXPECT_EQ(Head(bob, c3), 200);

  // Each refusal is logged with its reason and no value of the request.
  const std::string log = test::TempDir::ReadFile(service.DataDir() + "/service.log");
  // Each expected reason must appear somewhere in the service log.
  for (const char* reason : {"folder of another account", "bad filename", "no such deleted file"})
    EXPECT_NE(log.find(reason), std::string::npos) << reason;
  // The request's file name must not appear in the log.
  EXPECT_EQ(log.find("gone.txt"), std::string::npos);
}

}  // namespace
}  // namespace vh::service
