/*
 * Checks the index document a computer downloads. The folderlist table lists the account's folders
 * with parent, Base64 name and act, deleted ones included. The s3synchronize table holds one
 * current row per file and excludes other accounts' files. A computer number with any extra
 * character, or an empty one, is refused with "0" and no table.
 */
#include <gtest/gtest.h>

#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;

TEST(FileIndexTest, ListsSubFoldersAndEveryFilesCurrentRow) {
  test::ServiceProcess service;
  Client ann(service, "ann@example.com", "pw-ann");
  Client bob(service, "bob@example.com", "pw-bob");
  // Two fresh folder ids; gone is created under docs and deleted later, so it shows as a deleted
  // folder.
  const std::string docs = base::NewGuidText(), gone = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(docs, ann.root, "Dokumente é"), "1");
  ASSERT_EQ(ann.CreateFolder(gone, docs, "gone"), "1");
  ASSERT_EQ(ann.Report({ann.root, test::ContentId("1"), "a.txt", ann.pcid, "0", "11"}).at(0), "1");
  // Naming version "1" with new content makes version 2; the index is expected to show only that
  // row, with act "E".
  ASSERT_EQ(ann.Report({ann.root, test::ContentId("2"), "a.txt", ann.pcid, "1", "22"}).at(0), "5");
  ASSERT_EQ(ann.Report({gone, test::ContentId("3"), "b'.txt", ann.pcid, "0", "33"}).at(0), "1");
  // Deleting the folder also puts b'.txt in the bin: its index row shows act "D" and still version
  // 1.
  ASSERT_EQ(ann.DeleteFolder(gone), "1");
  ASSERT_EQ(bob.Report({bob.root, test::ContentId("4"), "bob.txt", bob.pcid, "0", "44"}).at(0), "1");

  const std::string index = ann.Index();
  auto folders = test::IndexRows(index, "folderlist");
  // The root comes from registration with an empty parent and the name "My Vanehold"; docs and
  // gone follow in creation order.
  ASSERT_EQ(folders.size(), 3u);
  struct FolderCase {
    std::string id, parent, name, act;
  };
  const FolderCase expected_folders[] = {
      {ann.root, "", "My Vanehold", "A"}, {docs, ann.root, "Dokumente é", "A"}, {gone, docs, "gone", "D"}};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(folders[i]["folderid"], expected_folders[i].id) << i;
    EXPECT_EQ(folders[i]["prefolderid"], expected_folders[i].parent) << i;
    // Names are compared as Base64 of their bytes, so the non-ASCII "é" must survive the round
    // trip unchanged.
    EXPECT_EQ(folders[i]["foldername"], base::Base64Encode(expected_folders[i].name)) << i;
    EXPECT_EQ(folders[i]["act"], expected_folders[i].act) << i;
    EXPECT_EQ(folders[i]["pcid"], ann.pcid) << i;
  }

  auto files = test::IndexRows(index, "s3synchronize");
  ASSERT_EQ(files.size(), 2u);  // bob's file is not ann's
  struct FileCase {
    std::string folder, name, content, act, version, size;
  };
  const FileCase expected_files[] = {
      {ann.root, "a.txt", test::ContentId("2"), "E", "2", "22"},
      {gone, "b'.txt", test::ContentId("3"), "D", "1", "33"},
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileCase& e = expected_files[i];
    EXPECT_FALSE(files[i]["id"].empty());
    EXPECT_EQ(files[i]["folderid"], e.folder) << i;
    EXPECT_EQ(files[i]["filename"], base::Base64Encode(e.name)) << i;
    EXPECT_EQ(files[i]["s3fileid"], e.content) << i;
    EXPECT_EQ(files[i]["act"], e.act) << i;
    EXPECT_EQ(files[i]["version"], e.version) << i;
    EXPECT_EQ(files[i]["size"], e.size) << i;
    EXPECT_EQ(files[i]["pcid"], ann.pcid) << i;
    // Nineteen characters is the length of a "YYYY-MM-DD HH:MM:SS" service time.
    EXPECT_EQ(files[i]["lastmodifiedtime"].size(), 19u) << i;
  }
}

TEST(FileIndexTest, AComputerNumberWithTrailingTextIsRefused) {
  test::ServiceProcess service;
  Client ann(service, "ann@example.com", "pw-ann");
  // Each pcid is signed as sent, so a refusal comes from reading the number, not from the
  // signature.
  for (const std::string& pcid : {ann.pcid + "x", " " + ann.pcid, "0" + ann.pcid + "0", std::string("")}) {
    auto reply = ann.Post(test::kIndexPath, {"userid=" + ann.userid, "pcid=" + pcid, "lastlogindate="},
                          ann.userid + pcid);
    EXPECT_EQ(reply.Lines().at(0), "0") << pcid;
    EXPECT_EQ(reply.body.find("<table"), std::string::npos) << pcid;
  }
  // The unchanged number still gets the tables, showing the refusals came only from the altered
  // values.
  EXPECT_NE(ann.Index().find("<table"), std::string::npos);
}

}  // namespace
}  // namespace vh::service
