#include "sync/reconciliation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>

#include "index/index_download.h"
#include "base/digest.h"
#include "sync/folder_workers.h"
#include "sync/upload_worker.h"
#include "tests/sync/upload_fixture.h"
#include "web/file_calls.h"
#include "base/paths.h"

namespace vh::sync::testing {
namespace {

// Start-up reconciliation of the bound backup folder, on a real main database and real files,
// against the real stand-in service.
class ReconciliationTest : public RegisteredWorldTest {
 protected:
  // A name the index download recorded as deleted on the service at its last version `content`.
  void IndexDeleted(const std::string& name, const std::string& content) {
    world->db->Execute("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,"
                       "filesize,pcid) values(?,?,?,'','D',?,2,?,?)",
                       {world->userid, base::MD5Hex(content), world->folder_id, name,
                        static_cast<std::int64_t>(content.size()), world->pcid + 1});
  }
  bool Reconcile() {
    std::mutex lock;
    WorkerContext ctx = world->Context();
    return ReconcileBackupFolder(ctx, {world->folder_id, world->folder}, lock, [](const std::string&) {});
  }
  bool Exists(const std::string& name) const {
    struct stat info {};
    return lstat((world->folder + "/" + name).c_str(), &info) == 0;
  }

  // Backed up from this computer by the real workers, as while the client ran.
  void UploadHere(const std::string& relative, const std::string& content) {
    const std::string path = world->Write(relative, content);
    TUploadFileInfo task;
    task.FileName = base::NameOf(path);
    task.ParentDir = base::ParentOf(path);
    task.HMutex = world->marks.Create(path);
    WorkerContext ctx = world->Context();
    UploadFileWorker(ctx, std::move(task));
  }
  std::string MakeFolderHere(const std::string& relative) {
    const std::string path = world->backup.MakeDir("Backup/" + relative);
    WorkerContext ctx = world->Context();
    CreateFolderWorker(ctx, {base::NewGuidText(), base::NameOf(path), base::ParentOf(path), 0, 0});
    return world->db->QueryText("select folderid from folderlist where local_path = ? and act <> 'D'", {path});
  }
  // The index download of the next start, from the stand-in.
  void DownloadIndex() {
    ASSERT_TRUE(index::GetNewData(world->web, *world->db, world->userid, world->pcid, world->password_digest, "",
                                  {}));
  }
};

// A run killed while it wrote a download or an object leaves its temporary files; the next start
// removes them and nothing else (a name that only looks alike is the user's).
TEST_F(ReconciliationTest, TemporaryFilesOfAnEndedRunAreRemovedAtStart) {
  world->backup.MakeDir("Backup/sub");
  const std::string leftover = base::NameOf(base::TemporaryNameIn(world->folder));
  const std::string download = base::NameOf(base::TemporaryNameIn(world->folder, "download"));
  const std::string nested = "sub/" + base::NameOf(base::TemporaryNameIn(world->folder, "plain"));
  for (const std::string& name : {leftover, download, nested, std::string("~vh-mine.tmp"),
                                  std::string("~$report.docx")})
    world->Write(name, "bytes");

  ASSERT_TRUE(Reconcile());

  EXPECT_FALSE(Exists(leftover));
  EXPECT_FALSE(Exists(download));
  EXPECT_FALSE(Exists(nested));
  EXPECT_TRUE(Exists("~vh-mine.tmp"));
  EXPECT_TRUE(Exists("~$report.docx"));
}

// Edited and then deleted on another computer while this one was off: any version the service
// stored for the name is a stale copy here; only a content it never saw is an edit to keep.
TEST_F(ReconciliationTest, AFileDeletedElsewhereGoesUnlessItHoldsAContentTheServiceNeverStored) {
  struct Case {
    const char* name;
    const char* on_disk;
    bool deleted;
  };
  const Case cases[] = {
      {"last.txt", "last version", true},
      {"earlier.txt", "first version", true},
      {"edited.txt", "edited here", false},
  };
  for (const Case& c : cases) {
    StoreVersion(c.name, "first version", 0);
    StoreVersion(c.name, "last version", 1);
    IndexDeleted(c.name, "last version");
    world->Write(c.name, c.on_disk);
  }

  ASSERT_TRUE(Reconcile());

  const auto uploads = world->engine.UploadFileList.Collect([](const TUploadFileInfo& t) { return t.FileName; });
  for (const Case& c : cases) {
    EXPECT_EQ(Exists(c.name), !c.deleted) << c.name;
    EXPECT_EQ(world->Rows("select 1 from localsynchronize where filename = ?", {c.name}), c.deleted ? 0 : 1)
        << c.name;
  }
  EXPECT_EQ(uploads, std::vector<std::string>{"edited.txt"});
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 2);
}

// What the index knew on disk here and is missing at the next start was deleted while the
// client was off: its deletion is sent. What changed on the service meanwhile comes back instead,
// and what never arrived here is fetched, in its folder made again.
TEST_F(ReconciliationTest, WhatWasDeletedHereWhileOffIsDeletedUnlessTheServiceChangedItSince) {
  UploadHere("gone.txt", "first");
  UploadHere("edited.txt", "first");
  StoreVersion("edited.txt", "edited elsewhere", 1);
  StoreVersion("never.txt", "made elsewhere", 0);
  MakeFolderHere("gone dir");
  UploadHere("gone dir/inner.txt", "first");
  MakeFolderHere("gone dir/sub");
  UploadHere("gone dir/sub/deep.txt", "first");
  const std::string edited = MakeFolderHere("edited dir");
  UploadHere("edited dir/inner.txt", "first");
  StoreVersion("inner.txt", "edited elsewhere", 1, edited);
  const std::string grown = MakeFolderHere("grown dir");
  UploadHere("grown dir/inner.txt", "first");
  StoreVersion("new.txt", "added elsewhere", 0, grown);
  MakeFolderHere("branched dir");
  UploadHere("branched dir/inner.txt", "first");
  // Made by another computer: this one never knew it.
  world->db->Execute("delete from folderlist where folderid = ?", {MakeFolderHere("branched dir/sub")});
  DownloadIndex();
  for (const char* name : {"gone.txt", "edited.txt", "gone dir", "edited dir", "grown dir", "branched dir"})
    std::filesystem::remove_all(world->folder + "/" + name);

  ASSERT_TRUE(Reconcile());

  const std::vector<std::string> downloads =
      world->engine.DownloadFileList.Collect([](const TDownloadFileInfo& t) { return t.FullFilename; });
  const std::vector<std::string> deleted_files = world->engine.DeleteFileList.Collect(
      [](const TDeleteFileInfo& t) { return t.ParentDir + "/" + t.FileName; });
  const std::vector<std::string> deleted_folders = world->engine.DeleteFolderList.Collect(
      [](const TDeleteFolderInfo& t) { return t.ParentDir + "/" + t.FolderName; });
  struct Case {
    const char* name;
    bool deleted_here;
    const char* fetched;  // what comes back from the service, when a file does
  };
  const Case cases[] = {
      {"gone.txt", true, nullptr},
      {"edited.txt", false, "edited.txt"},
      {"never.txt", false, "never.txt"},
      {"gone dir", true, nullptr},
      {"edited dir", false, "edited dir/inner.txt"},
      {"grown dir", false, "grown dir/new.txt"},
      {"branched dir", false, nullptr},  // only its sub-folder made elsewhere comes back
  };
  const auto has = [](const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  };
  for (const Case& c : cases) {
    const std::string path = world->folder + "/" + c.name;
    EXPECT_EQ(has(deleted_files, path) || has(deleted_folders, path), c.deleted_here) << c.name;
    if (c.deleted_here) {
      EXPECT_FALSE(Exists(c.name)) << c.name;
      for (const std::string& download : downloads) EXPECT_NE(download.rfind(path, 0), 0u) << download;
    } else if (c.fetched != nullptr) {
      EXPECT_TRUE(has(downloads, world->folder + "/" + c.fetched)) << c.name;
    }
  }
  EXPECT_TRUE(Exists("branched dir/sub"));
  // A folder made again for what never reached here keeps nothing else that was deleted here.
  const std::vector<std::string> deleted_in_folders_made_again{"grown dir/inner.txt", "branched dir/inner.txt"};
  for (const std::string& name : deleted_in_folders_made_again) {
    EXPECT_TRUE(has(deleted_files, world->folder + "/" + name)) << name;
    EXPECT_FALSE(has(downloads, world->folder + "/" + name)) << name;
  }
  EXPECT_EQ(deleted_files.size(), 1 + deleted_in_folders_made_again.size());
  EXPECT_EQ(deleted_folders.size(), 1u) << "the folder's deletion takes what lies below it";
}

// Deleted here (moved away to another parent), then made again elsewhere under its old name: the
// index knows the path twice, the deleted folder and the new one, and the new one is fetched.
TEST_F(ReconciliationTest, AFolderMadeAgainElsewhereUnderADeletedOnesNameIsFetched) {
  MakeFolderHere("again");
  std::filesystem::remove_all(world->folder + "/again");
  {
    WorkerContext ctx = world->Context();
    DeleteFolderWorker(ctx, {base::NewGuidText(), "again", world->folder, 0, 0});
  }
  ASSERT_EQ(world->Rows("select 1 from folderlist where local_path = ? and act = 'D'", {world->folder + "/again"}), 1);
  // Made by another computer: this one never knew it.
  const std::string remade = MakeFolderHere("again");
  world->db->Execute("delete from folderlist where folderid = ?", {remade});
  StoreVersion("inner.txt", "made elsewhere", 0, remade);
  std::filesystem::remove_all(world->folder + "/again");
  DownloadIndex();
  const int deleted_before = world->engine.nDeleteFolderCount.load();

  ASSERT_TRUE(Reconcile());

  EXPECT_TRUE(Exists("again"));
  EXPECT_EQ(world->engine.DownloadFileList.Collect([](const TDownloadFileInfo& t) { return t.FullFilename; }),
            std::vector<std::string>{world->folder + "/again/inner.txt"});
  EXPECT_EQ(world->engine.DeleteFolderList.Collect([](const TDeleteFolderInfo& t) { return t.FolderName; }),
            std::vector<std::string>{});
  EXPECT_EQ(world->engine.nDeleteFolderCount.load(), deleted_before);
}

// Made elsewhere under the name of a file deleted there, which is still here at start: the folder
// is made once the stale file is gone, so what goes into it has a place to land.
TEST_F(ReconciliationTest, AFolderMadeElsewhereWhereAFileDeletedThereStillIsIsMadeOnceTheFileGoes) {
  // The other computer deleted the file, then made the folder.
  StoreVersion("Дождь", "stale copy", 0);
  const WorkerContext ctx = world->Context();
  ASSERT_TRUE(web::ReportFileDeleted(ctx.ServiceCaller(), {world->folder_id, "Дождь", 1}, std::chrono::milliseconds(10)));
  const std::string folder = MakeFolderHere("Дождь");
  world->db->Execute("delete from folderlist where folderid = ?", {folder});
  std::filesystem::remove_all(world->folder + "/Дождь");
  StoreVersion("inner.txt", "made elsewhere", 0, folder);
  world->Write("Дождь", "stale copy");
  DownloadIndex();
  // The stand-in binds the folder elsewhere; here it is at the test's path.
  world->db->Execute("delete from localwatcherfolderlist");
  world->db->Execute("insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(?,?,?,?)",
                     {world->userid, world->folder, world->folder_id, world->pcid});
  // This computer's index had the file's deletion (the first index download lists live files only).
  IndexDeleted("Дождь", "stale copy");

  ASSERT_TRUE(Reconcile());

  EXPECT_TRUE(std::filesystem::is_directory(world->folder + "/Дождь"));
  EXPECT_EQ(world->engine.DownloadFileList.Collect([](const TDownloadFileInfo& t) { return t.FullFilename; }),
            std::vector<std::string>{world->folder + "/Дождь/inner.txt"});
}

// Folders made elsewhere are made here at start, but never through a link: below a folder of the
// backup folder replaced by a link to a folder outside it nothing is made.
TEST_F(ReconciliationTest, NoFolderIsMadeThroughALinkAtStart) {
  MakeFolderHere("docs");
  MakeFolderHere("docs/inner");
  MakeFolderHere("plain");
  MakeFolderHere("plain/inner");
  // Made by another computer: this one never knew them.
  world->db->Execute("delete from folderlist where local_path like ?", {world->folder + "/%"});
  std::filesystem::remove_all(world->folder + "/docs");
  std::filesystem::remove_all(world->folder + "/plain");
  const std::string outside = scratch.MakeDir("outside");
  std::filesystem::create_directory_symlink(outside, world->folder + "/docs");
  DownloadIndex();

  ASSERT_TRUE(Reconcile());

  EXPECT_TRUE(std::filesystem::is_empty(outside));
  EXPECT_TRUE(std::filesystem::is_directory(world->folder + "/plain/inner"));
}

}  // namespace
}  // namespace vh::sync::testing
