/*
 * Runs one set of tests against both the rename and the delete endpoint, which are expected to
 * answer alike. The named file goes to the recycle bin with act "D", against the requesting
 * computer and a service time, and all its versions stay. The fixture posts signed requests as ann
 * or bob and reads the service's state to check the files and file_versions tables. The cases
 * cover the bin, repeats and unknown names, a version guard that spares newer edits, and refusals
 * that leave everything untouched.
 */
#include <gtest/gtest.h>

#include <regex>

#include "service/files.h"
#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;

// Renaming and deleting a file answer alike; each test runs against both paths.
class FileNameEndpointsTest : public ::testing::TestWithParam<const char*> {
 protected:
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  Client bob{service, "bob@example.com", "pw-bob"};

  // Sends the request as `who` on computer `pcid`; `filename_field` goes as given (Base64 or not).
  std::string Drop(const Client& who, const std::string& folder, const std::string& pcid,
                   const std::string& filename_field, const std::string& password = "") const {
    // Only the userid and pcid are signed; the folder and name ride along unsigned.
    return who
        .Post(GetParam(),
              {"userid=" + who.userid, "folderid=" + folder, "pcid=" + pcid,
               "filename=" + filename_field},
              who.userid + pcid, password)
        .Lines()
        .at(0);
  }
  // Shorthand for ann dropping a name from her root folder, with the name Base64-encoded.
  std::string Drop(const std::string& name, const std::string& pcid) const {
    return Drop(ann, ann.root, pcid, base::Base64Encode(name));
  }
  // A first upload (version "0") must answer "1"; any later one must answer "5", a new version.
  void Upload(const std::string& name, const std::string& seed, const std::string& version) const {
    ASSERT_EQ(ann.Report({ann.root, test::ContentId(seed), name, ann.pcid, version, "10"}).at(0),
              version == "0" ? "1" : "5");
  }
  // Opens the state afresh on each call so it sees what the service has written up to now.
  std::optional<FileRow> Row(const std::string& name) {
    auto db = test::OpenStateOf(service);
    return FindFile(*db, ann.root, name);
  }
  std::int64_t Versions() { return test::CountRows(*test::OpenStateOf(service), "file_versions"); }
};

TEST_P(FileNameEndpointsTest, TheFileGoesToTheRecycleBinWithItsVersions) {
  Upload("a.txt", "one", "0");
  Upload("a.txt", "two", "1");
  Upload("b.txt", "bee", "0");
  const std::string desk = ann.SecondComputer("ann-desk");

  ASSERT_EQ(Drop("a.txt", desk), "1");
  auto a = Row("a.txt");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->act, "D");
  // computer_id is stored as a number, so it is turned back into text to match the pcid string.
  EXPECT_EQ(std::to_string(a->computer_id), desk);
  EXPECT_TRUE(std::regex_match(a->modified_at, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  EXPECT_EQ(a->version, 2);  // the current version stays the one in the bin
  EXPECT_EQ(a->content_id, test::ContentId("two"));
  // Two versions of a.txt plus one of b.txt: none are removed by the drop.
  EXPECT_EQ(Versions(), 3);
  EXPECT_EQ(Row("b.txt")->act, "A");

  // Every computer's index shows the name deleted, by the computer that deleted it.
  bool listed = false;
  for (const auto& row : test::IndexRows(ann.Index(), "s3synchronize")) {
    if (row.at("filename") != base::Base64Encode("a.txt")) continue;
    listed = true;
    EXPECT_EQ(row.at("act"), "D");
    EXPECT_EQ(row.at("pcid"), desk);
    EXPECT_EQ(row.at("lastmodifiedtime"), a->modified_at);
  }
  EXPECT_TRUE(listed);
}

TEST_P(FileNameEndpointsTest, RepeatsAndUnknownNamesAreAcceptedWithoutChange) {
  Upload("a.txt", "one", "0");
  const std::string desk = ann.SecondComputer("ann-desk");
  ASSERT_EQ(Drop("a.txt", desk), "1");
  const FileRow deleted = *Row("a.txt");

  // A repeat (from either computer) keeps the first deletion's computer and time.
  EXPECT_EQ(Drop("a.txt", desk), "1");
  // Even from the first computer, the row keeps desk and the first time, as the checks below
  // require.
  EXPECT_EQ(Drop("a.txt", ann.pcid), "1");
  const FileRow after = *Row("a.txt");
  EXPECT_EQ(after.computer_id, deleted.computer_id);
  EXPECT_EQ(after.modified_at, deleted.modified_at);

  // A name the folder never had is accepted and not recorded.
  EXPECT_EQ(Drop("never.txt", ann.pcid), "1");
  EXPECT_FALSE(Row("never.txt"));
  // Only a.txt has a row; the unknown name added none.
  EXPECT_EQ(test::CountRows(*test::OpenStateOf(service), "files"), 1);

  // Uploading the name again brings it back from the bin.
  EXPECT_EQ(ann.Report({ann.root, test::ContentId("one"), "a.txt", ann.pcid, "1", "10"}).at(0), "2");
  EXPECT_EQ(Row("a.txt")->act, "R");
}

// The version the client saw go: a newer live version (an edit from elsewhere) stays.
TEST_P(FileNameEndpointsTest, ANewerVersionThanTheOneSeenGoingStays) {
  Upload("a.txt", "one", "0");
  Upload("a.txt", "two", "1");
  // Adds the version field, which Drop never sends, to name the version the client saw go.
  auto drop_seen = [&](const std::string& version) {
    return ann
        .Post(GetParam(),
              {"userid=" + ann.userid, "folderid=" + ann.root, "pcid=" + ann.pcid,
               "filename=" + base::Base64Encode("a.txt"), "version=" + version},
              ann.userid + ann.pcid)
        .Lines()
        .at(0);
  };
  // A version that is not a number, or is empty, is refused outright.
  EXPECT_EQ(drop_seen("x1"), "0");
  EXPECT_EQ(drop_seen(""), "0");
  // The current version is 2; naming 1 is accepted, but the newer live version stays with act "E".
  EXPECT_EQ(drop_seen("1"), "1");
  EXPECT_EQ(Row("a.txt")->act, "E");
  // Naming the current version moves it to the bin, still with both versions kept.
  EXPECT_EQ(drop_seen("2"), "1");
  EXPECT_EQ(Row("a.txt")->act, "D");
  EXPECT_EQ(Versions(), 2);
}

TEST_P(FileNameEndpointsTest, RefusalsChangeNothing) {
  Upload("a.txt", "one", "0");
  const std::string name = base::Base64Encode("a.txt");
  struct Case {
    const char* what;
    const Client* who;
    std::string folder, pcid, filename, password;
  };
  // Each case changes one field of an otherwise good request, so the refusal is due to that field
  // alone.
  const Case cases[] = {
      {"bad signature", &ann, ann.root, ann.pcid, name, "wrong"},
      {"another account's folder", &bob, ann.root, bob.pcid, name, ""},
      {"another account's computer", &ann, ann.root, bob.pcid, name, ""},
      {"unknown folder", &ann, base::NewGuidText(), ann.pcid, name, ""},
      {"computer not a number", &ann, ann.root, "x", name, ""},
      {"empty name", &ann, ann.root, ann.pcid, "", ""},
      {"dot dot", &ann, ann.root, ann.pcid, base::Base64Encode(".."), ""},
      {"slash", &ann, ann.root, ann.pcid, base::Base64Encode("../a.txt"), ""},
      {"not Base64", &ann, ann.root, ann.pcid, "a.txt", ""},
      {"not UTF-8", &ann, ann.root, ann.pcid, base::Base64Encode("\xff\xfe"), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Drop(*c.who, c.folder, c.pcid, c.filename, c.password), "0") << c.what;

  // A missing name is refused as well.
  EXPECT_EQ(ann.Post(GetParam(), {"userid=" + ann.userid, "folderid=" + ann.root, "pcid=" + ann.pcid},
                     ann.userid + ann.pcid)
                .Lines()
                .at(0),
            "0");
  // After every refusal, a.txt is still live with its single version.
  EXPECT_EQ(Row("a.txt")->act, "A");
  EXPECT_EQ(Versions(), 1);
}

// The name generator maps the parameter's index to "Rename" or "Delete", so each test's name shows
// which path ran.
INSTANTIATE_TEST_SUITE_P(RenameAndDelete, FileNameEndpointsTest,
                         ::testing::Values("/interface/win/renamefile_d.php",
                                           "/interface/win/delonefile_d.php"),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "Rename" : "Delete");
                         });

}  // namespace
}  // namespace vh::service
