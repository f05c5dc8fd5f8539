/*
 * Tests RescanBackupFolder on a backup folder whose disk changed after the index and the start
 * tree last agreed with it. The fixture writes real folders and files, inserts matching index and
 * start-tree rows, opens every task slot on the engine and records the scan time. Each test then
 * alters the disk, runs Rescan and reads the engine's queues as sorted full paths. One test checks
 * that each kind of change lands in its own queue and that a second rescan adds nothing. The other
 * checks that deletions wait while any download or report is queued or running.
 */
#include "sync/rescan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/sync/upload_fixture.h"
#include "base/paths.h"

namespace vh::sync::testing {
namespace {

namespace fs = std::filesystem;

// The truncate flag makes an existing file hold exactly `content`, and the temporary stream
// flushes and closes at the end of the statement.
void Put(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A backup folder as the start-up reconciliation left it (index and the service's tree of the
// start agree with the disk), then changed while its watcher was not reporting. Rescans never
// ask the service, so nothing answers at its address.
class RescanTest : public ::testing::Test {
 protected:
  RescanTest() : world("https://127.0.0.1:9", "", "https://127.0.0.1:9") {
    world.userid = 7;
    world.pcid = 3;
    world.BindFolder("ROOT");
    Folder("DOCS", "ROOT", "docs");
    Folder("OLD", "ROOT", "old");
    File("DOCS", "a.txt", "aaa");
    File("DOCS", "b.txt", "bbb");
    File("OLD", "c.txt", "ccc");
    File("ROOT", "keep.txt", "keep");
    File("ROOT", "edit.txt", "edit");
    // The engine runs: every kind has its slots and nothing is under way.
    TaskEngine& e = world.engine;
    // Releasing as many permits as each kind's thread count makes every semaphore look idle; the
    // second test takes one permit back to stand for a running task.
    e.SetDefaultLimits();
    e.DownloadFileSemaphore.Release(e.nDownloadFileThreadCount);
    e.ReportFileSemaphore.Release(e.nReportFileThreadCount);
    e.ReportFolderSemaphore.Release(e.nReportFolderThreadCount);
    // Taken after all fixture files exist, and passed unchanged to every Rescan of a test.
    scanned_at = std::chrono::system_clock::now();
  }

  void Folder(const std::string& id, const std::string& parent_id, const std::string& name) {
    // The path comes from the parent's folderlist row, so a parent must be inserted before its
    // children; ROOT's row comes from BindFolder. For example, Folder("DOCS", "ROOT", "docs")
    // yields world.folder + "/docs".
    const std::string path = PathOf(parent_id) + "/" + name;
    fs::create_directories(path);
    world.db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,pcid)"
                      " values(?,?,?,?,?,'A',?)",
                      {world.userid, id, parent_id, name, path, world.pcid});
    // The same folder also goes into folderlisttmp, so the start tree agrees with the index.
    world.db->Execute("insert into folderlisttmp(userid,folderid,prefolderid,foldername,act)"
                      " values(?,?,?,?,'A')",
                      {world.userid, id, parent_id, name});
  }
  void File(const std::string& folder_id, const std::string& name, const std::string& content) {
    Put(PathOf(folder_id) + "/" + name, content);
    // The index row takes the content's MD5 as s3fileid and its length as filesize, so index and
    // disk agree until a test edits the file.
    Indexed(folder_id, name, content, PathOf(folder_id) + "/" + name);
  }
  // An index row; `local_path` is empty for a version that never reached this computer.
  void Indexed(const std::string& folder_id, const std::string& name, const std::string& content,
               const std::string& local_path) {
    world.db->Execute("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,"
                      "filesize,pcid) values(?,?,?,?,'A',?,1,?,?)",
                      {world.userid, base::MD5Hex(content), folder_id, local_path, name,
                       static_cast<std::int64_t>(content.size()), world.pcid});
  }
  std::string PathOf(const std::string& folder_id) {
    return world.db->QueryText("select local_path from folderlist where folderid = ?", {folder_id});
  }
  std::string Full(const std::string& relative) const { return world.folder + "/" + relative; }

  bool Rescan() {
    // A fresh lock for each call, so no other holder can contend with the rescan.
    std::mutex reconcile_lock;
    return RescanBackupFolder(ctx, {"ROOT", world.folder}, scanned_at, reconcile_lock);
  }

  template <typename Record, typename Fn>
  static std::vector<std::string> Sorted(const TaskList<Record>& list, Fn path_of) {
    // Collect follows queue order; sorting makes the checks independent of the order the rescan
    // walks the disk.
    std::vector<std::string> paths = list.Collect(path_of);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  std::vector<std::string> Uploads() {
    return Sorted(world.engine.UploadFileList,
                  [](const auto& t) { return base::JoinPath(t.ParentDir, t.FileName); });
  }
  std::vector<std::string> Comparisons() {
    return Sorted(world.engine.CheckBothFileList,
                  [](const auto& t) { return base::JoinPath(t.ParentDir, t.FileName); });
  }
  std::vector<std::string> FileDeletions() {
    return Sorted(world.engine.DeleteFileList,
                  [](const auto& t) { return base::JoinPath(t.ParentDir, t.FileName); });
  }
  std::vector<std::string> FolderDeletions() {
    return Sorted(world.engine.DeleteFolderList,
                  [](const auto& t) { return base::JoinPath(t.ParentDir, t.FolderName); });
  }

  UploadWorld world;
  WorkerContext ctx = world.Context();
  std::chrono::system_clock::time_point scanned_at;
};

TEST_F(RescanTest, QueuesTheUsersChangesAndRevertsNothing) {
  // The index still names a.txt while the disk holds renamed.txt, so the rename should show as an
  // upload plus a file deletion.
  fs::rename(Full("docs/a.txt"), Full("docs/renamed.txt"));
  fs::remove_all(Full("old"));
  // New content and a new size leave the name unchanged, so the file should be queued for
  // comparison rather than for upload.
  Put(Full("edit.txt"), "edited, and longer");
  Put(Full("new.txt"), "new");
  fs::create_directory(Full("made"));
  // An index row with an empty local path was never on this computer, so its absence from disk
  // must not queue a deletion.
  Indexed("ROOT", "never here.txt", "on its way", "");

  ASSERT_TRUE(Rescan());
  // Nothing of the start's state comes back.
  EXPECT_FALSE(fs::exists(Full("docs/a.txt")));
  EXPECT_FALSE(fs::exists(Full("old")));
  // The rescan queues no download, so nothing that was removed locally is restored.
  EXPECT_EQ(world.engine.DownloadFileList.Count(), 0);
  // The differences, and only they.
  EXPECT_EQ(Uploads(), (std::vector<std::string>{Full("docs/renamed.txt"), Full("new.txt")}));
  EXPECT_EQ(Comparisons(), (std::vector<std::string>{Full("edit.txt")}));
  // The MD5 counter is expected to rise by one, for the single file queued for comparison.
  EXPECT_EQ(world.engine.nCheckFileMD5Count.load(), 1);
  EXPECT_EQ(FileDeletions(), (std::vector<std::string>{Full("docs/a.txt")}));
  EXPECT_EQ(FolderDeletions(), (std::vector<std::string>{Full("old")}));
  // The new folder `made` is the only folder creation.
  EXPECT_EQ(world.engine.CreateFolderList.Count(), 1);

  // The next rescan finds the same differences already queued.
  ASSERT_TRUE(Rescan());
  EXPECT_EQ(Uploads().size(), 2u);
  EXPECT_EQ(Comparisons().size(), 1u);
  EXPECT_EQ(world.engine.nCheckFileMD5Count.load(), 1);
  EXPECT_EQ(FileDeletions().size(), 1u);
  EXPECT_EQ(FolderDeletions().size(), 1u);
  EXPECT_EQ(world.engine.CreateFolderList.Count(), 1);
}

// A file the index names but the disk does not hold yet may be on its way down: deleting it on
// the service would lose another computer's work.
TEST_F(RescanTest, NothingIsDeletedWhileRemoteWorkIsUnderway) {
  // With these removals, deletions of a.txt and old would be due if no other work were under way.
  fs::remove(Full("docs/a.txt"));
  fs::remove_all(Full("old"));
  struct Underway {
    const char* what;
    std::function<void(TaskEngine&)> begin, end;
  };
  // Each case starts one kind of remote work, either an empty task appended to a queue or a permit
  // taken from a semaphore the constructor filled.
  const Underway cases[] = {
      {"queued download", [](TaskEngine& e) { e.DownloadFileList.Append({}); },
       [](TaskEngine& e) { e.DownloadFileList.Clear(); }},
      {"running download", [](TaskEngine& e) { ASSERT_TRUE(e.DownloadFileSemaphore.TryAcquire()); },
       [](TaskEngine& e) { e.DownloadFileSemaphore.Release(1); }},
      {"queued file report", [](TaskEngine& e) { e.ReportFileList.Append({}); },
       [](TaskEngine& e) { e.ReportFileList.Clear(); }},
      {"running folder report", [](TaskEngine& e) { ASSERT_TRUE(e.ReportFolderSemaphore.TryAcquire()); },
       [](TaskEngine& e) { e.ReportFolderSemaphore.Release(1); }},
  };
  for (const Underway& c : cases) {
    c.begin(world.engine);
    ASSERT_TRUE(Rescan());
    EXPECT_TRUE(FileDeletions().empty()) << c.what;
    EXPECT_TRUE(FolderDeletions().empty()) << c.what;
    // Ending each case restores the idle state, so every case is checked on its own.
    c.end(world.engine);
  }
  // Once all work has ended, the deletions are queued, which shows that the earlier empty queues
  // came from the work under way.
  ASSERT_TRUE(Rescan());
  EXPECT_EQ(FileDeletions(), (std::vector<std::string>{Full("docs/a.txt")}));
  EXPECT_EQ(FolderDeletions(), (std::vector<std::string>{Full("old")}));
}

}  // namespace
}  // namespace vh::sync::testing
