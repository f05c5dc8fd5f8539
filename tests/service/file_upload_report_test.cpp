#include <gtest/gtest.h>

#include <regex>

#include "service/files.h"
#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;
using test::ContentId;

class UploadReportTest : public ::testing::Test {
 protected:
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};

  // Every upload goes to ann's root from her first computer with size 10; only the name, content
  // seed and named version vary.
  Client::Upload Upload(const std::string& filename, const std::string& seed,
                        const std::string& version) const {
    return {ann.root, ContentId(seed), filename, ann.pcid, version, "10"};
  }
  // Matches files by name alone across all folders, so each test keeps a name to a single folder.
  std::vector<std::pair<std::int64_t, std::string>> Versions(const std::string& filename) {
    auto db = test::OpenStateOf(service);
    auto rows = db->Query("SELECT v.version, v.content_id FROM file_versions v JOIN files f "
                          "ON f.file_id = v.file_id WHERE f.file_name = ? ORDER BY v.version",
                          {filename});
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (; !rows.Eof(); rows.Next()) out.emplace_back(rows.AsInt("version"), rows.AsString("content_id"));
    return out;
  }
};

// The service time as text: date and time separated by a space, 19 characters in all.
const std::regex kServiceTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

TEST_F(UploadReportTest, NewNameSameContentAndNewVersionKeepEveryVersion) {
  struct Step {
    std::string seed, version, code, reply_version, act;
  };
  // Trace: "two" on version 1 makes version 2; "three" on 2 makes 3; "two" again on 3 makes 4 with
  // the old content rather than reverting.
  const Step steps[] = {
      {"one", "0", "1", "1", "A"},    // a name the folder did not have
      {"one", "1", "3", "1", "A"},    // the same content again: nothing new
      {"two", "1", "5", "2", "E"},    // the client names the current version
      {"three", "2", "5", "3", "E"},
      {"two", "3", "5", "4", "E"},    // an older content comes back as a new version
  };
  for (const Step& s : steps) {
    auto lines = ann.Report(Upload("a.txt", s.seed, s.version));
    ASSERT_GE(lines.size(), 5u) << s.seed;
    EXPECT_EQ(lines[0], s.code) << s.seed;
    EXPECT_EQ(lines[1], "") << s.seed;
    EXPECT_EQ(lines[2], s.reply_version) << s.seed;
    EXPECT_EQ(lines[3], s.act) << s.seed;
    EXPECT_TRUE(std::regex_match(lines[4], kServiceTime)) << lines[4];
  }
  const std::vector<std::pair<std::int64_t, std::string>> expected = {
      {1, ContentId("one")}, {2, ContentId("two")}, {3, ContentId("three")}, {4, ContentId("two")}};
  EXPECT_EQ(Versions("a.txt"), expected);
}

TEST_F(UploadReportTest, AnOlderVersionFromAnotherComputerIsStoredUnderANewName) {
  // The computer name holds "/" so the test can check it becomes "_" in the conflict name.
  const std::string pc2 = ann.SecondComputer("ann-desk/top");
  ASSERT_EQ(ann.Report(Upload("a.txt", "one", "0")).at(0), "1");
  ASSERT_EQ(ann.Report(Upload("a.txt", "two", "1")).at(0), "5");  // version 2, by the first computer

  // Building on version 1 while the current version is 2 is the stale case that yields reply "6".
  Client::Upload stale = Upload("a.txt", "desk", "1");  // the other computer still holds version 1
  stale.pcid = pc2;
  stale.size = "77";
  auto lines = ann.Report(stale);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "6");
  auto new_name = base::Base64Decode(lines[1]);
  ASSERT_TRUE(new_name);
  // The computer's name ("/" made safe) and the service time.
  EXPECT_TRUE(std::regex_match(*new_name, std::regex(R"(ann-desk_top_\d{14}_a\.txt)"))) << *new_name;
  EXPECT_EQ(lines[2], "2");
  EXPECT_EQ(lines[3], "E");
  EXPECT_TRUE(std::regex_match(lines[4], kServiceTime));

  auto db = test::OpenStateOf(service);
  auto kept = FindFile(*db, ann.root, "a.txt");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->version, 2);
  EXPECT_EQ(kept->content_id, ContentId("two"));
  EXPECT_EQ(kept->computer_id, std::stoll(ann.pcid));
  EXPECT_EQ(lines[5], kept->modified_at);
  EXPECT_EQ(lines[6], ContentId("two"));

  // The copy starts a history of its own at version 1, with the stale content, size and computer.
  auto copy = FindFile(*db, ann.root, *new_name);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->version, 1);
  EXPECT_EQ(copy->act, "A");
  EXPECT_EQ(copy->content_id, ContentId("desk"));
  EXPECT_EQ(copy->size, 77);
  EXPECT_EQ(copy->computer_id, std::stoll(pc2));
  EXPECT_EQ(Versions(*new_name).size(), 1u);
  // The stale content joins neither history of a.txt, which keeps its two versions.
  EXPECT_EQ(Versions("a.txt").size(), 2u);
}

TEST_F(UploadReportTest, DeletedFolderKeepsTheContentAndARestoredFileGetsANewVersion) {
  const std::string sub = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(sub, ann.root, "docs"), "1");
  Client::Upload up = Upload("b.txt", "b1", "0");
  up.folderid = sub;
  ASSERT_EQ(ann.Report(up).at(0), "1");
  // Deleting the folder puts b.txt in the bin.
  ASSERT_EQ(ann.DeleteFolder(sub), "1");

  struct Step {
    std::string seed, code, reply_version, act;
    bool reactivate_first;
  };
  // Trace: b2 into the deleted folder gives "4", version 2, act "D"; the repeat changes nothing;
  // once the folder is live, b3 gives "2", version 3, act "R"; then the same b3 gives "3".
  const Step steps[] = {
      {"b2", "4", "2", "D", false},  // into the deleted folder: kept, in the recycle bin
      {"b2", "4", "2", "D", false},  // the same content is not stored twice
      {"b3", "2", "3", "R", true},   // the folder is live again: the file comes back
      {"b3", "3", "3", "R", false},
  };
  for (const Step& s : steps) {
    if (s.reactivate_first) {
      // Renaming the folder with act "A" is what makes it live again here.
      ASSERT_EQ(ann.UpdateFolder(sub, "docs"), "1");
    }
    up.content = ContentId(s.seed);
    // Each step names version 1 although the current version advances; the expected codes show no
    // conflict name arises.
    up.version = "1";
    auto lines = ann.Report(up);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], s.code) << s.seed;
    EXPECT_EQ(lines[2], s.reply_version) << s.seed;
    EXPECT_EQ(lines[3], s.act) << s.seed;
  }
  const std::vector<std::pair<std::int64_t, std::string>> expected = {
      {1, ContentId("b1")}, {2, ContentId("b2")}, {3, ContentId("b3")}};
  // Three versions only: the repeated b2 and b3 added none.
  EXPECT_EQ(Versions("b.txt"), expected);
}

// A disk cannot hold a file and a folder of one name: a file arriving after a live folder took
// its name (made, or moved there, on another computer) is kept under a conflict name, and the
// reply names no version for the client to fetch into the name.
TEST_F(UploadReportTest, AFileYieldsToALiveFolderOfItsNameAndIsKeptUnderAConflictName) {
  // The file goes to the bin and a live folder then takes its name, so a binned file does not keep
  // the name.
  ASSERT_EQ(ann.Report(Upload("came back", "old", "0")).at(0), "1");
  ASSERT_EQ(ann.DeleteFile(ann.root, "came back"), "1");
  const std::string gone = base::NewGuidText();
  // Made and deleted at once, to show that a deleted folder holds no name.
  ASSERT_EQ(ann.CreateFolder(gone, ann.root, "folder gone"), "1");
  ASSERT_EQ(ann.DeleteFolder(gone), "1");
  for (const char* name : {"new name", "came back"})
    ASSERT_EQ(ann.CreateFolder(base::NewGuidText(), ann.root, name), "1");

  struct Case {
    const char* name;
    std::string code;
  };
  const Case cases[] = {
      {"new name", "6"},     // the name was unknown
      {"came back", "6"},    // the name's file was in the recycle bin
      {"folder gone", "1"},  // a deleted folder does not hold its name
  };
  auto db = test::OpenStateOf(service);
  for (const Case& c : cases) {
    const auto lines = ann.Report(Upload(c.name, std::string("mine ") + c.name, "1"));
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0], c.code) << c.name;
    if (c.code != "6") continue;
    ASSERT_EQ(lines.size(), 7u) << c.name;
    const auto copy_name = base::Base64Decode(lines[1]);
    ASSERT_TRUE(copy_name) << c.name;
    // The conflict name is the computer name, 14 digits of service time and the original name,
    // joined by "_".
    EXPECT_TRUE(std::regex_match(*copy_name, std::regex(ann.pcname + R"(_\d{14}_)" + c.name))) << *copy_name;
    EXPECT_TRUE(std::regex_match(lines[4], kServiceTime)) << c.name;
    EXPECT_EQ(lines[6], "") << c.name << ": nothing to fetch into the name";
    const auto copy = FindFile(*db, ann.root, *copy_name);
    ASSERT_TRUE(copy) << c.name;
    EXPECT_EQ(copy->content_id, ContentId(std::string("mine ") + c.name));
    EXPECT_EQ(copy->act, "A");
    const auto held = FindFile(*db, ann.root, c.name);
    // The original name belongs to the folder: any file row under it is absent or deleted.
    EXPECT_TRUE(!held || held->act == "D") << c.name;
  }
}

TEST_F(UploadReportTest, RefusalsChangeNothing) {
  Client bob(service, "bob@example.com", "pw-bob");
  ASSERT_EQ(ann.Report(Upload("a.txt", "one", "0")).at(0), "1");
  const std::string content = ContentId("new");
  // The signed text joins userid, folder, content, pcid, version "1" and size "5", in the client's
  // order.
  const std::string good_signed = ann.userid + ann.root + content + ann.pcid + "1" + "5";
  auto fields = [&](const std::string& folder, const std::string& name_b64, const std::string& pcid,
                    const std::string& s3fileid) -> web::FormFields {
    return {"userid=" + ann.userid, "folderid=" + folder, "s3fileid=" + s3fileid,
            "filename=" + name_b64, "pcid=" + pcid, "version=1", "size=5"};
  };
  const std::string b64 = base::Base64Encode("a.txt");
  struct Case {
    const char* what;
    web::FormFields fields;
    std::string signed_text, password;
  };
  auto with = [](web::FormFields f, const std::string& extra) {
    f.push_back(extra);
    return f;
  };
  // Removes a field by position; index 6 is size.
  auto without = [](web::FormFields f, std::size_t index) {
    f.erase(f.begin() + static_cast<long>(index));
    return f;
  };
  // Used only in the upper-case case; it is signed correctly, so only its letter case can cause
  // the refusal.
  const std::string s3_up = "0CC175B9C0F1B6A831C399E269772661";
  const Case cases[] = {
      {"bad signature", fields(ann.root, b64, ann.pcid, content), good_signed, "wrong"},
      {"missing size", without(fields(ann.root, b64, ann.pcid, content), 6), good_signed, ""},
      {"repeated pcid", with(fields(ann.root, b64, ann.pcid, content), "pcid=" + ann.pcid), good_signed, ""},
      {"not base64", fields(ann.root, "a.txt!", ann.pcid, content), good_signed, ""},
      {"empty name", fields(ann.root, "", ann.pcid, content), good_signed, ""},
      {"slash", fields(ann.root, base::Base64Encode("x/a.txt"), ann.pcid, content), good_signed, ""},
      {"dot dot", fields(ann.root, base::Base64Encode(".."), ann.pcid, content), good_signed, ""},
      {"dot", fields(ann.root, base::Base64Encode("."), ann.pcid, content), good_signed, ""},
      {"nul", fields(ann.root, base::Base64Encode(std::string("a\0b", 3)), ann.pcid, content), good_signed, ""},
      {"bob's folder", fields(bob.root, b64, ann.pcid, content),
       ann.userid + bob.root + content + ann.pcid + "15", ""},
      {"bob's computer", fields(ann.root, b64, bob.pcid, content),
       ann.userid + ann.root + content + bob.pcid + "15", ""},
      {"upper-case content id", fields(ann.root, b64, ann.pcid, s3_up),
       ann.userid + ann.root + s3_up + ann.pcid + "15", ""},
  };
  auto db = test::OpenStateOf(service);
  for (const Case& c : cases) {
    auto reply = ann.Post(test::kUploadReportPath, c.fields, c.signed_text, c.password);
    EXPECT_EQ(reply.Lines().at(0), "0") << c.what;
    // Checked after every case: still one file and one version, so no refusal wrote anything.
    EXPECT_EQ(test::CountRows(*db, "files"), 1) << c.what;
    EXPECT_EQ(test::CountRows(*db, "file_versions"), 1) << c.what;
  }
  // The same request correctly signed is accepted: the refusals were for their one fault.
  EXPECT_EQ(ann.Post(test::kUploadReportPath, fields(ann.root, b64, ann.pcid, content), good_signed)
                .Lines()
                .at(0),
            "5");
}

TEST(ConflictNameTest, IsMadeUniqueWithinTheFolder) {
  // A bare database in a temporary folder, with no service running.
  test::TempDir dir;
  auto db = OpenServiceDatabase(dir.Path());
  // A fixed time makes the names exact; its digits, without separators, form the 14-digit middle
  // part.
  const std::string now = "2026-01-02 03:04:05";
  EXPECT_EQ(ConflictName(*db, "F", "pc", now, "a.txt"), "pc_20260102030405_a.txt");
  UploadReport report{1, "F", false, "pc_20260102030405_a.txt", ContentId("x"), 0, 1, 1};
  // Trace: the plain name is taken, so the next call adds "-2"; once that is recorded, "-3".
  for (const char* expected : {"pc_20260102030405-2_a.txt", "pc_20260102030405-3_a.txt"}) {
    ASSERT_TRUE(RecordUpload(*db, report, "pc", now));
    const std::string name = ConflictName(*db, "F", "pc", now, "a.txt");
    EXPECT_EQ(name, expected);
    // Recording the name just handed out makes the next ConflictName skip it too.
    report.name = name;
  }
  // Uniqueness is per folder: a folder without these rows gets the plain name again.
  EXPECT_EQ(ConflictName(*db, "other folder", "pc", now, "a.txt"), "pc_20260102030405_a.txt");
}

}  // namespace
}  // namespace vh::service
