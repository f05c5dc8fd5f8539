#include "sync/download_worker.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <future>
#include <random>
#include <thread>

#include "tests/support/process.h"
#include "tests/sync/download_fixture.h"

namespace vh::sync::test {
namespace {

TEST_F(DownloadWorkerTest, FetchesIntoANewNestedPathAndRecordsOneEvent) {
  const std::string content = "version two of the report\n";
  const std::string md5 = Store(content);
  const TDownloadFileInfo task = Task("a/b/report.txt", md5);

  DownloadFileWorker(*ctx, task);

  EXPECT_EQ(TempDir::ReadFile(task.FullFilename), content);
  EXPECT_EQ(Tree(), (std::vector<std::string>{"a", "a/b", "a/b/report.txt"}));
  EXPECT_EQ(engine.nDownloadFileCount.load(), 1);
  store::ResultTable log = db->Query("select * from operationlog");
  ASSERT_EQ(log.Count(), 1);
  EXPECT_EQ(log.AsInt("userid"), account.account_number);
  EXPECT_EQ(log.AsString("logtype"), "file");
  EXPECT_EQ(log.AsString("proid"), kFolderId);
  EXPECT_EQ(log.AsString("selfid"), md5);
  EXPECT_EQ(log.AsString("logname"), "report.txt");
  EXPECT_EQ(log.AsString("act"), "Download");
  EXPECT_EQ(log.AsInt("filesize"), static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(log.AsInt("pcid"), kMakerPc);
  EXPECT_EQ(log.AsString("local_path"), task.FullFilename);
  // The content is on disk, so the index names its version now.
  EXPECT_EQ(db->QueryText("select s3fileid || '|' || act || '|' || version || '|' || filesize || '|' || pcid"
                          " || '|' || local_path || '|' || lastmodifiedtime from localsynchronize"
                          " where folderid = ? and filename = 'report.txt'",
                          {kFolderId}),
            md5 + "|E|2|" + std::to_string(content.size()) + "|7|" + task.FullFilename + "|2024-03-04 05:06:07");
}

// The user renamed or removed the file's folder after the change was queued: the download follows
// the folder to where the index has it now, and never makes the old folder again.
struct MovedFolderCase {
  const char* label;
  const char* indexed_path;  // the folder's path in the index now, relative to the backup folder
  const char* act;
  bool on_disk;              // the folder is at that path
  std::vector<std::string> tree;
  int queued_again;
};

class DownloadIntoAMovedFolder : public DownloadWorkerTest,
                                 public ::testing::WithParamInterface<MovedFolderCase> {};

TEST_P(DownloadIntoAMovedFolder, FollowsTheFolderAndNeverMakesTheOldOneAgain) {
  const MovedFolderCase& c = GetParam();
  const std::string content = "a file of the moved folder\n";
  const std::string md5 = Store(content);
  if (c.on_disk) std::filesystem::create_directories(root + "/" + c.indexed_path);
  db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act) values(?,'S1',?,?,?,?)",
              {account.account_number, kFolderId, base::NameOf(c.indexed_path), root + "/" + c.indexed_path,
               std::string(c.act)});
  TDownloadFileInfo task = Task("old name/report.txt", md5);
  task.folderid = "S1";

  DownloadFileWorker(*ctx, task);

  EXPECT_EQ(Tree(), c.tree);
  EXPECT_EQ(engine.DownloadFileList.Count(), c.queued_again);
  if (c.on_disk && std::string(c.act) != "D") {
    EXPECT_EQ(TempDir::ReadFile(root + "/" + c.indexed_path + "/report.txt"), content);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadIntoAMovedFolder,
    ::testing::Values(
        MovedFolderCase{"RenamedHere", "new name", "A", true, {"new name", "new name/report.txt"}, 0},
        MovedFolderCase{"MovedHere", "other/new name", "A", true,
                        {"other", "other/new name", "other/new name/report.txt"}, 0},
        MovedFolderCase{"RenameNotAppliedYet", "old name", "A", false, {}, 1},
        MovedFolderCase{"DeletedHere", "old name", "D", false, {}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// The user renamed the folder while its file's content was arriving: the old folder is not made
// again, and the download follows the folder once the index has its new path.
TEST_F(DownloadWorkerTest, AFolderRenamedWhileTheContentArrivesIsFollowedNotMadeAgain) {
  const std::string content = "arrived while its folder moved\n";
  const std::string md5 = Store(content);
  const std::string old_path = dir.MakeDir("Backup/docs");
  const std::string new_path = root + "/papers";
  db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path) values(?,'S1',?,'docs',?)",
              {account.account_number, kFolderId, old_path});
  TDownloadFileInfo task = Task("docs/report.txt", md5);
  task.folderid = "S1";
  while_content_arrives = [&] {
    std::filesystem::rename(old_path, new_path);
    db->Execute("update folderlist set foldername = 'papers', local_path = ? where folderid = 'S1'",
                {new_path});
  };

  DownloadFileWorker(*ctx, task);

  EXPECT_EQ(Tree(), (std::vector<std::string>{"papers"}));
  ASSERT_EQ(engine.DownloadFileList.Count(), 1);
  DownloadFileWorker(*ctx, *engine.DownloadFileList.TryTakeHead());
  EXPECT_EQ(Tree(), (std::vector<std::string>{"papers", "papers/report.txt"}));
  EXPECT_EQ(TempDir::ReadFile(new_path + "/report.txt"), content);
  EXPECT_EQ(Events(), 1);
}

// A folder holds the file's name (given a conflict name on the service, since the file had the
// name first, and not renamed here yet): the download waits for the name, before fetching or
// once the content is here, and lands when the folder has gone.
TEST_F(DownloadWorkerTest, AFolderOfTheFilesNameMakesTheDownloadWaitForTheName) {
  for (const bool while_fetching : {false, true}) {
    SCOPED_TRACE(while_fetching ? "made while fetching" : "there before");
    const std::string content = while_fetching ? "second\n" : "first\n";
    const std::string md5 = Store(content);
    const std::string folder = root + "/plan";
    if (while_fetching)
      while_content_arrives = [&] { std::filesystem::create_directory(folder); };
    else
      std::filesystem::create_directory(folder);

    DownloadFileWorker(*ctx, Task("plan", md5));

    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_EQ(engine.DownloadFileList.Count(), 1);
    while_content_arrives = nullptr;
    std::filesystem::remove(folder);
    DownloadFileWorker(*ctx, *engine.DownloadFileList.TryTakeHead());
    EXPECT_EQ(TempDir::ReadFile(folder), content);
    std::filesystem::remove(folder);
  }
}

// Two reports of one version queue two downloads; the user removes the file after the first
// landed, before the second runs: the second must not bring it back.
TEST_F(DownloadWorkerTest, AVersionThatLandedAndWasRemovedHereIsNotPlacedAgain) {
  const std::string md5 = Store("landed once\n");
  const TDownloadFileInfo task = Task("once.txt", md5);
  DownloadFileWorker(*ctx, task);
  ASSERT_EQ(TempDir::ReadFile(task.FullFilename), "landed once\n");
  std::filesystem::remove(task.FullFilename);  // the user's removal, not reported yet

  DownloadFileWorker(*ctx, task);

  EXPECT_FALSE(std::filesystem::exists(task.FullFilename));
  EXPECT_EQ(Events(), 1);
}

// A deletion of the file's folder told by the service was applied while the download waited its
// turn; the folder kept files made here, which went up again as a new folder at the same path.
// The download of the deleted folder's file must not land there and come back with it.
TEST_F(DownloadWorkerTest, ADownloadIntoAFolderDeletedMeanwhileIsNotPlaced) {
  const std::string md5 = Store("of the deleted folder\n");
  const TDownloadFileInfo task = Task("late.txt", md5);
  db->Execute("delete from folderlist where folderid = ?", {kFolderId});

  DownloadFileWorker(*ctx, task);

  EXPECT_FALSE(std::filesystem::exists(task.FullFilename));
  EXPECT_EQ(Events(), 0);

  // A task that names no folder is judged by its path, as before.
  TDownloadFileInfo unnamed = task;
  unnamed.folderid.clear();
  DownloadFileWorker(*ctx, unnamed);
  EXPECT_EQ(TempDir::ReadFile(task.FullFilename), "of the deleted folder\n");
}

// The index download named the version before it arrived; once it lands the row says it is on
// disk here, so a later deletion while the client is off reads as one.
TEST_F(DownloadWorkerTest, AVersionTheIndexNamedIsRecordedAsOnDiskOnceItLands) {
  const std::string md5 = Store("from elsewhere\n");
  Index("arrived.txt", md5, 2, "E");
  const TDownloadFileInfo task = Task("arrived.txt", md5);

  DownloadFileWorker(*ctx, task);

  EXPECT_EQ(db->QueryText("select local_path from localsynchronize where folderid = ? and filename = 'arrived.txt'",
                          {kFolderId}),
            task.FullFilename);
}

TEST_F(DownloadWorkerTest, CopiesAVerifiedLocalFileWithoutAskingTheStore) {
  const std::string content = "shared content\n";
  const std::string md5 = base::MD5Hex(content);
  // The first indexed candidate has changed since; the second still holds the content.
  dir.WriteFile("Backup/stale.txt", "edited since");
  dir.WriteFile("Backup/keep.txt", content);
  Index("stale.txt", md5);
  Index("keep.txt", md5);
  service.Stop();

  const TDownloadFileInfo task = Task("copy/here.txt", md5);
  DownloadFileWorker(*ctx, task);

  EXPECT_EQ(TempDir::ReadFile(task.FullFilename), content);
  EXPECT_EQ(TempDir::ReadFile(root + "/stale.txt"), "edited since");
  EXPECT_EQ(Events(), 1);
  EXPECT_EQ(engine.nDownloadFileCount.load(), 1);
  EXPECT_EQ(Tree(), (std::vector<std::string>{"copy", "copy/here.txt", "keep.txt", "stale.txt"}));
}

TEST_F(DownloadWorkerTest, EmptyContentIsMadeLocally) {
  service.Stop();
  const TDownloadFileInfo task = Task("new/empty.txt", std::string(base::kEmptyContentMD5));
  DownloadFileWorker(*ctx, task);

  ASSERT_TRUE(std::filesystem::is_regular_file(task.FullFilename));
  EXPECT_EQ(std::filesystem::file_size(task.FullFilename), 0u);
  EXPECT_EQ(db->QueryText("select filesize from operationlog"), "0");
  EXPECT_EQ(engine.nDownloadFileCount.load(), 1);
}

TEST_F(DownloadWorkerTest, AMissingObjectIsDroppedWithoutTrace) {
  const TDownloadFileInfo task = Task("new/missing.txt", base::MD5Hex("never stored"));
  DownloadFileWorker(*ctx, task);

  EXPECT_TRUE(Tree().empty());
  EXPECT_EQ(Events(), 0);
  EXPECT_EQ(engine.nDownloadFileCount.load(), 0);
}

TEST_F(DownloadWorkerTest, ACorruptObjectWritesNothingAndKeepsTheLocalFile) {
  const std::string md5 = base::MD5Hex("what the object should hold");
  std::string noise(4096, '\0');
  std::mt19937 random(42);
  for (char& c : noise) c = static_cast<char>(random());
  const std::string object = scratch.WriteFile("noise", noise);
  ASSERT_EQ(s3->PutS3Object("vadire", ObjectName(md5), object, true), 200);
  // An existing file whose content the index knows, so it would be replaced by good content.
  dir.WriteFile("Backup/old.txt", "old version");
  Index("old.txt", base::MD5Hex("old version"));

  for (const std::string relative : {"new/corrupt.txt", "old.txt"}) {
    SCOPED_TRACE(relative);
    DownloadFileWorker(*ctx, Task(relative, md5));
  }
  EXPECT_EQ(TempDir::ReadFile(root + "/old.txt"), "old version");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"old.txt"}));
  EXPECT_EQ(Events(), 0);
  EXPECT_EQ(engine.nDownloadFileCount.load(), 0);
}

TEST_F(DownloadWorkerTest, RefusesTargetsOutsideTheBackupFolders) {
  const std::string md5 = Store("content that must not land anywhere");
  struct Case {
    const char* what;
    std::string full;
    std::string name;
  };
  const std::string outside = dir.PathOf("elsewhere/x.txt");
  const Case cases[] = {
      {"a slash in the name", root + "/a/b.txt", "a/b.txt"},
      {"a dot-dot name", root + "/..", ".."},
      {"a dot-dot folder", root + "/sub/../../escaped.txt", "escaped.txt"},
      {"an empty component", root + "//x.txt", "x.txt"},
      {"outside every bound folder", outside, "x.txt"},
      {"a sibling sharing the root's prefix", root + "2/x.txt", "x.txt"},
      {"the root itself", root, "Backup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDownloadFileInfo task = Task("x.txt", md5);
    task.FullFilename = c.full;
    task.FileName = c.name;
    DownloadFileWorker(*ctx, task);
  }
  EXPECT_TRUE(Tree().empty());
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("escaped.txt")));
  EXPECT_FALSE(std::filesystem::exists(root + "2"));
  EXPECT_EQ(Events(), 0);
}

// A folder of the backup folder replaced by a link to a folder outside it receives nothing: not
// the file it is to hold, not the new folders a file below it would need, whether the content is
// fetched or copied from a file here.
TEST_F(DownloadWorkerTest, NothingLandsBehindALinkInTheBackupFolder) {
  const std::string content = "content that must stay inside";
  const std::string md5 = Store(content);
  const std::string outside = dir.MakeDir("outside");
  std::filesystem::create_directory_symlink(outside, root + "/docs");
  db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path) values(?,'S1',?,'docs',?)",
              {account.account_number, kFolderId, root + "/docs"});
  struct Case {
    const char* what;
    const char* relative;
    const char* folderid;
  };
  const Case cases[] = {
      {"into the linked folder", "docs/report.txt", "S1"},
      {"into new folders below it", "docs/new/report.txt", kFolderId},
  };
  for (const bool copied : {false, true}) {
    // A file here with the same content is copied rather than fetched.
    if (copied) {
      const std::string copy = dir.WriteFile("Backup/copy.txt", content);
      Index("copy.txt", md5);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (copied ? ", copied" : ", fetched"));
      TDownloadFileInfo task = Task(c.relative, md5);
      task.folderid = c.folderid;
      DownloadFileWorker(*ctx, task);
      EXPECT_TRUE(std::filesystem::is_empty(outside));
      EXPECT_EQ(engine.DownloadFileList.Count(), 0);
      EXPECT_EQ(Events(), 0);
    }
  }
}

// Before a file is replaced its content is read afresh: a content someone recorded may go; one
// nobody recorded is an edit made here, kept under a conflict name and uploaded as a new file.
TEST_F(DownloadWorkerTest, ReplacesAKnownContentAndMovesALocalEditAsideFirst) {
  const std::string fresh = "the version made elsewhere";
  const std::string md5 = Store(fresh);
  struct Case {
    const char* name;
    const char* local;         // what is on disk
    const char* indexed;       // the content the index records for the name; empty: no row
    const char* producer_saw;  // the task's LocalFileMD5 source; empty: none
    bool kept_aside;
  };
  const Case cases[] = {
      {"indexed.txt", "as indexed", "as indexed", "", false},
      {"seen.txt", "seen by the producer", "something newer", "seen by the producer", false},
      {"edited.txt", "edited here", "as indexed", "", true},
      {"unindexed.txt", "appeared here", "", "", true},
  };
  for (const Case& c : cases) {
    dir.WriteFile(std::string("Backup/") + c.name, c.local);
    if (*c.indexed) Index(c.name, base::MD5Hex(c.indexed));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDownloadFileInfo task = Task(c.name, md5);
    if (*c.producer_saw) task.LocalFileMD5 = base::MD5Hex(c.producer_saw);
    DownloadFileWorker(*ctx, task);
    EXPECT_EQ(TempDir::ReadFile(task.FullFilename), fresh);
    std::vector<std::string> aside;
    for (const std::string& name : Tree())
      if (name.starts_with("PC_") && name.ends_with(std::string("_") + c.name)) aside.push_back(name);
    ASSERT_EQ(aside.size(), c.kept_aside ? 1u : 0u);
    if (!c.kept_aside) continue;
    EXPECT_EQ(TempDir::ReadFile(root + "/" + aside[0]), c.local);
    EXPECT_TRUE(marks.Exists(root + "/" + aside[0]));  // its upload is queued
  }
  const auto uploads = engine.UploadFileList.Collect([](const TUploadFileInfo& t) { return t.FileName; });
  EXPECT_EQ(uploads.size(), 2u);
  EXPECT_EQ(Events(), 4);
  EXPECT_EQ(Tree().size(), 6u);
}

TEST_F(DownloadWorkerTest, AnEditWhoseUploadIsQueuedIsLeftToThatUpload) {
  const std::string md5 = Store("the version made elsewhere");
  dir.WriteFile("Backup/queued.txt", "edited here");
  Index("queued.txt", base::MD5Hex("as indexed"));
  const platform::BusyMark queued = marks.Create(root + "/queued.txt");

  DownloadFileWorker(*ctx, Task("queued.txt", md5));

  EXPECT_EQ(TempDir::ReadFile(root + "/queued.txt"), "edited here");
  EXPECT_EQ(Tree(), std::vector<std::string>{"queued.txt"});
  EXPECT_EQ(Events(), 0);
}

// Downloads finish in any order: one whose version the index has already passed, or whose name
// was deleted at that version, places nothing.
TEST_F(DownloadWorkerTest, AVersionTheIndexHasPassedIsNotPlaced) {
  const std::string md5 = Store("version two");
  struct Case {
    const char* name;
    const char* local;  // empty: no file
    std::int64_t indexed_version;
    const char* indexed_act;
  };
  const Case cases[] = {
      {"later.txt", "version three", 3, "E"},
      {"deleted.txt", "", 2, "D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.local) dir.WriteFile(std::string("Backup/") + c.name, c.local);
    Index(c.name, base::MD5Hex(*c.local ? c.local : "gone"), c.indexed_version, c.indexed_act);
    DownloadFileWorker(*ctx, Task(c.name, md5));
    EXPECT_EQ(db->QueryText("select act || version from localsynchronize where filename = ?", {std::string(c.name)}),
              std::string(c.indexed_act) + std::to_string(c.indexed_version));
  }
  EXPECT_EQ(TempDir::ReadFile(root + "/later.txt"), "version three");
  EXPECT_EQ(Tree(), std::vector<std::string>{"later.txt"});
  EXPECT_EQ(Events(), 0);
}

TEST_F(DownloadWorkerTest, AnEmptyNameOnlyClearsNamelessIndexRows) {
  Index("", "x");
  db->Execute("insert into localsynchronize(folderid,filename,s3fileid) values(?,NULL,'y')",
              {kFolderId});
  Index("kept.txt", "z");
  TDownloadFileInfo task = Task("ignored", "z");
  task.FileName.clear();
  DownloadFileWorker(*ctx, task);
  EXPECT_EQ(db->QueryText("select group_concat(filename) from localsynchronize"), "kept.txt");
  EXPECT_EQ(Events(), 0);
}

TEST_F(DownloadWorkerTest, ShutDownEndsTheRepeatWait) {
  const std::string md5 = Store("unreachable for now");
  service.Stop();  // every attempt now fails, so the worker waits to repeat
  ctx->repeat_time = std::chrono::hours(1);
  auto done = std::async(std::launch::async,
                         [&] { DownloadFileWorker(*ctx, Task("later.txt", md5)); });
  stop.request_stop();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(Tree().empty());
  EXPECT_EQ(Events(), 0);
}

// A small file system of its own over a folder, for as long as the test runs.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, const char* size) : path_(path) {
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST_F(DownloadWorkerTest, AFullDiskWaitsWithTheWarningAndFinishesOnceSpaceIsFree) {
  SmallFileSystem disk(root, "4m");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs CAP_SYS_ADMIN";
  std::string content(1 << 20, '\0');
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  const std::string md5 = Store(content);
  // What is left is less than the file needs.
  const std::string filler = dir.WriteFile("Backup/filler.bin", std::string(7 << 19, 'f'));

  TDownloadFileInfo task = Task("big.bin", md5);
  task.filesize = static_cast<std::int64_t>(content.size());
  std::thread worker([&] { DownloadFileWorker(*ctx, task); });
  const bool warned = vh::test::WaitUntil([&] {
    std::lock_guard lock(warnings_mutex);
    return !warnings.empty();
  });
  EXPECT_FALSE(std::filesystem::exists(task.FullFilename));
  std::filesystem::remove(filler);
  worker.join();

  ASSERT_TRUE(warned);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Vanehold - Low Disk Space|Free Space(" + root + "):", 0), 0u) << warnings[0];
  EXPECT_NE(warnings[0].find("There is not enough space to download this option:\n" + task.FullFilename),
            std::string::npos)
      << warnings[0];
  EXPECT_EQ(TempDir::ReadFile(task.FullFilename), content);
  EXPECT_EQ(Tree(), std::vector<std::string>{"big.bin"});
}

}  // namespace
}  // namespace vh::sync::test
