// The file links' commands against the real stand-in: a file's link made once and found again,
// its files coming and going, and what the commands refuse before they send anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/client_api.h"
#include "base/digest.h"
#include "base/paths.h"
#include "tests/app/service_api_fixture.h"
#include "web/file_calls.h"
#include "web/folder_calls.h"

namespace vh::app {
namespace {

// SetUp registers, finds the root folder id in the service's own database file, and creates that
// folder on disk. It then records the folder in the controller's folderlist as active with
// local_path set to folder, so file paths under it resolve to the root.
class LinkCommandsTest : public ServiceApiTest {
 protected:
  void SetUp() override {
    ServiceApiTest::SetUp();
    Register();
    Controller& c = *controller;
    // The default folder is here at `folder`, as the index download would note it.
    root = store::Database::Open(service.DataDir() + "/service.db", "")->QueryText("select folder_id from folders");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(c.SqliteDB->Execute("insert into folderlist(userid,folderid,prefolderid,local_path,Act) values(?,?,'',?,'A')",
                                    {c.identity.account_number, root, folder}));
  }

  // A file of the folder, here and on the service.
  void Backup(const std::string& folder_id, const std::string& name, const std::string& content) {
    // Writes the file under the local folder, then reports it as uploaded with its MD5 hex and
    // byte size. A code of 1 is required before the test goes on.
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
    ASSERT_EQ(web::ReportUpload(controller->ServiceCaller(),
                                {folder_id, base::MD5Hex(content), name, 0, static_cast<std::int64_t>(content.size())})
                  .code,
              1);
  }
  // Keeps the listing order, so the comparisons also check the order of files.
  std::vector<std::string> Names(const std::vector<LinkedFile>& files) {
    std::vector<std::string> names;
    for (const LinkedFile& f : files) names.push_back(f.file_name);
    return names;
  }
  // Blocks until the asynchronous listing calls back.
  LinkFilesListing FilesOf(std::int64_t link) {
    return Await<LinkFilesListing>([&](auto done) { api->ListLinkFiles(link, done); });
  }

  std::string root;
  const std::string folder = dir.PathOf("Docs");
};

// A link token is 32 lowercase hex characters and appears in the public URL after "/file/".
// Opening the same file again returns the existing link, with the same id and token.
TEST_F(LinkCommandsTest, AFilesLinkIsMadeOnceWithARandomAddressAndItsFilesComeAndGo) {
  Backup(root, "a.txt", "alpha");
  const OpenedLink made = Await<OpenedLink>([&](auto done) { api->OpenFileLink(folder + "/a.txt", done); });
  ASSERT_EQ(made.result, LinkResult::kDone);
  EXPECT_EQ(made.link.name, "a.txt");
  EXPECT_TRUE(std::regex_match(made.link.token, std::regex("[0-9a-f]{32}"))) << made.link.token;
  EXPECT_EQ(made.link.public_url, service.Url() + "/file/" + made.link.token);
  ASSERT_EQ(made.files.size(), 1u);
  EXPECT_EQ(made.files[0].local_path, folder + "/a.txt");
  // 5 is the length of "alpha", the file's size on this disk.
  EXPECT_EQ(made.files[0].size_here, 5);

  const OpenedLink again = Await<OpenedLink>([&](auto done) { api->OpenFileLink(folder + "/a.txt", done); });
  EXPECT_EQ(again.link.id, made.link.id);
  EXPECT_EQ(again.link.token, made.link.token);

  Backup(root, "b.txt", "bravo!");
  EXPECT_EQ(Await<LinkResult>([&](auto done) { api->AddLinkFile(made.link.id, folder + "/b.txt", done); }),
            LinkResult::kDone);
  EXPECT_EQ(Names(FilesOf(made.link.id).files), (std::vector<std::string>{"a.txt", "b.txt"}));
  // A name of only whitespace is refused. The next update's " Both " is found as "Both", so names
  // are trimmed.
  EXPECT_EQ(Await<LinkResult>([&](auto done) { api->UpdateLink(made.link.id, " \t", "x", done); }),
            LinkResult::kEmptyName);
  EXPECT_EQ(Await<LinkResult>([&](auto done) { api->UpdateLink(made.link.id, " Both ", "Two files", done); }),
            LinkResult::kDone);
  const OpenedLink named = Await<OpenedLink>([&](auto done) { api->OpenLinkNamed("Both", done); });
  ASSERT_EQ(named.result, LinkResult::kDone);
  EXPECT_EQ(named.link.id, made.link.id);
  EXPECT_EQ(named.link.summary, "Two files");
  EXPECT_EQ(Names(named.files), (std::vector<std::string>{"a.txt", "b.txt"}));

  EXPECT_EQ(Await<LinkResult>([&](auto done) { api->RemoveLinkFile(named.files[0], done); }), LinkResult::kDone);
  EXPECT_EQ(Names(FilesOf(made.link.id).files), std::vector<std::string>{"b.txt"});
  const LinkListing listed = Await<LinkListing>([&](auto done) { api->ListLinks(done); });
  ASSERT_EQ(listed.links.size(), 1u);
  EXPECT_EQ(listed.links[0].name, "Both");
  EXPECT_EQ(Await<LinkResult>([&](auto done) { api->DeleteLink(made.link.id, done); }), LinkResult::kDone);
  EXPECT_TRUE(Await<LinkListing>([&](auto done) { api->ListLinks(done); }).links.empty());
  // Once the link is deleted, listing its files fails.
  EXPECT_EQ(FilesOf(made.link.id).result, LinkResult::kFailed);
}

// Files in folders missing from this computer's folderlist are refused when added and hidden when
// listed. Paths outside any backup folder are refused, and a file the service never received
// fails.
TEST_F(LinkCommandsTest, FilesOfFoldersNotHeldHereAreLeftOutAndPathsOutsideAreRefused) {
  Backup(root, "a.txt", "alpha");
  const OpenedLink made = Await<OpenedLink>([&](auto done) { api->OpenFileLink(folder + "/a.txt", done); });
  ASSERT_EQ(made.result, LinkResult::kDone);
  // A folder made elsewhere that this computer's index does not hold yet.
  const std::string elsewhere = base::NewGuidText();
  ASSERT_TRUE(web::CreateFolder(controller->ServiceCaller(), {elsewhere, root, "Away"}, std::chrono::milliseconds(10))
                  .accepted);
  ASSERT_EQ(web::ReportUpload(controller->ServiceCaller(), {elsewhere, base::MD5Hex("c"), "c.txt", 0, 1}).code, 1);
  // The service knows Away, but the local index does not, so the file is refused before anything
  // is sent.
  EXPECT_EQ(Await<LinkResult>([&](auto done) { api->AddLinkFile(made.link.id, folder + "/Away/c.txt", done); }),
            LinkResult::kNotInBackupFolder);
  // Once Away is in the local index, the same file is accepted.
  ASSERT_TRUE(controller->SqliteDB->Execute(
      "insert into folderlist(userid,folderid,prefolderid,local_path,Act) values(1,?,?,?,'A')",
      {elsewhere, root, folder + "/Away"}));
  EXPECT_EQ(Await<LinkResult>([&](auto done) { api->AddLinkFile(made.link.id, folder + "/Away/c.txt", done); }),
            LinkResult::kDone);
  // at(1) throws if the listing has fewer than two files.
  const LinkedFile away = FilesOf(made.link.id).files.at(1);
  EXPECT_EQ(away.local_path, folder + "/Away/c.txt");
  // size_here is empty because c.txt exists only on the service.
  EXPECT_FALSE(away.size_here) << "not written here";
  ASSERT_TRUE(controller->SqliteDB->Execute("delete from folderlist where folderid = ?", {elsewhere}));
  // Removing Away from the index hides its file from the listing again, although the link still
  // has it on the service.
  EXPECT_EQ(Names(FilesOf(made.link.id).files), std::vector<std::string>{"a.txt"});

  EXPECT_EQ(Await<OpenedLink>([&](auto done) { api->OpenFileLink(dir.PathOf("elsewhere.txt"), done); }).result,
            LinkResult::kNotInBackupFolder);
  EXPECT_EQ(Await<OpenedLink>([&](auto done) { api->OpenFileLink(folder + "/never-sent.txt", done); }).result,
            LinkResult::kFailed);
  service.Stop();
  // With the service stopped, the listing reports kFailed.
  EXPECT_EQ(Await<LinkListing>([&](auto done) { api->ListLinks(done); }).result, LinkResult::kFailed);
}

// Folders come from the disk, sorted, without the symlink or the plain file. Files come from the
// index of the listed folder. Rows with act 'D' and the ".." name are left out, and the rest are
// sorted by name.
TEST_F(LinkCommandsTest, ThePickerSeesTheFoldersOnDiskAndTheFilesTheIndexHolds) {
  std::filesystem::create_directories(folder + "/Photos/2024");
  std::filesystem::create_directories(folder + "/Alpha");
  std::filesystem::create_directory_symlink(folder + "/Photos", folder + "/Shortcut");
  std::ofstream(folder + "/loose.txt") << "not a folder";
  Controller& c = *controller;
  // Notes a file of the root in the index only; nothing is written to disk.
  const auto note = [&](const std::string& name, std::int64_t size, const std::string& act) {
    ASSERT_TRUE(c.SqliteDB->Execute(
        "insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,filesize) "
        "values(1,'x',?,'',?,?,1,?)",
        {root, act, name, size}));
  };
  note("report.doc", 4096, "A");
  note("gone.txt", 10, "D");
  note("a note.txt", 12, "E");
  note("..", 1, "A");  // never a file of the folder

  const BackedUpFolder listed = Await<BackedUpFolder>([&](auto done) { api->ListBackedUpFolder(folder, done); });
  EXPECT_TRUE(listed.indexed);
  // Shortcut is a symlink and loose.txt is a file, so neither is listed as a folder.
  EXPECT_EQ(listed.folders, (std::vector<std::string>{"Alpha", "Photos"}));
  ASSERT_EQ(listed.files.size(), 2u);
  // "a note.txt" sorts before "report.doc"; the 'E' row counts, the 'D' row does not.
  EXPECT_EQ(listed.files[0].name, "a note.txt");
  EXPECT_EQ(listed.files[0].size, 12);
  EXPECT_EQ(listed.files[0].path, folder + "/a note.txt");
  EXPECT_EQ(listed.files[1].name, "report.doc");
  EXPECT_EQ(listed.files[1].size, 4096);

  // A folder on disk that the index does not hold: its folders, and no file to pick.
  const BackedUpFolder photos =
      Await<BackedUpFolder>([&](auto done) { api->ListBackedUpFolder(folder + "/Photos", done); });
  // Photos exists on disk but is not in the index: its sub-folders are listed, but there are no
  // files to pick.
  EXPECT_FALSE(photos.indexed);
  EXPECT_EQ(photos.folders, std::vector<std::string>{"2024"});
  EXPECT_TRUE(photos.files.empty());
  const BackedUpFolder missing =
      Await<BackedUpFolder>([&](auto done) { api->ListBackedUpFolder(folder + "/Nowhere", done); });
  // A path that does not exist gives neither folders nor files.
  EXPECT_FALSE(missing.indexed);
  EXPECT_TRUE(missing.folders.empty());
}

}  // namespace
}  // namespace vh::app
