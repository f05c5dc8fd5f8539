/*
 * Tests the order in which the engine dispatches tasks and that it settles when its workers end.
 * The engine runs with the probe's workers: the tests read from the probe the order tasks started
 * and release held tasks with Allow or AllowAll. Uploads are dispatched vanished files first, then
 * smaller before bigger, with sizes read again at every pass. A report file starts only once no
 * report folder is queued or still being applied. After every kind of task has run, with workers
 * returning or throwing, all counters are zero and all slots are free.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/sync/engine_fixture.h"

namespace vh::sync::testing {
namespace {

class UploadDispatchTest : public EngineTest {
 protected:
  UploadDispatchTest() { engine.nUploadFileThreadCount = 1; }  // so start order = dispatch order

  void Lay(const std::string& name, std::uintmax_t size) {
    dir.WriteFile(name, "");
    // resize_file extends the empty file to the given size. "big" becomes 5 × 1024 × 1024 =
    // 5242880 bytes.
    std::filesystem::resize_file(dir.PathOf(name), size);  // sparse
  }

  test::TempDir dir;
};

TEST_F(UploadDispatchTest, VanishedFileFirstThenSmallerBeforeBigger) {
  Lay("big", 5 * 1024 * 1024);
  Lay("small", 1024);
  Lay("gone", 10);
  for (const char* name : {"big", "small", "gone"}) QueueUpload(name, dir.Path());
  // The upload for "gone" is queued while its file exists and removed before dispatch, so the
  // engine finds it vanished.
  std::filesystem::remove(dir.PathOf("gone"));

  probe.AllowAll();
  ASSERT_TRUE(StartEngine(engine, probe.All(engine)));
  ASSERT_TRUE(probe.WaitFinished(3));
  EXPECT_EQ(probe.Started(),
            (std::vector<std::string>{"upload gone", "upload small", "upload big"}));
}

TEST_F(UploadDispatchTest, SizesAreReadAgainAtEveryPass) {
  Lay("a", 100);
  Lay("b", 200);
  Lay("c", 300);
  for (const char* name : {"a", "b", "c"}) QueueUpload(name, dir.Path());
  ASSERT_TRUE(StartEngine(engine, probe.All(engine)));
  ASSERT_TRUE(probe.WaitStarted(1));
  // With one upload thread, the next pick happens only after "a" ends. "c", now 1 byte, goes
  // before "b" at 200 bytes even though it was queued bigger.
  Lay("c", 1);  // shrinks while "a" is being uploaded
  probe.AllowAll();
  ASSERT_TRUE(probe.WaitFinished(3));
  EXPECT_EQ(probe.Started(), (std::vector<std::string>{"upload a", "upload c", "upload b"}));
}

TEST_F(EngineTest, ReportFileWaitsUntilEveryReportFolderIsApplied) {
  QueueReportFolder("f1");
  QueueReportFolder("f2");
  QueueReportFile("x");
  // The values start at -1, so an unchanged value would show the file worker never ran.
  std::atomic<int> folders_queued_when_file_started{-1}, folder_slots_when_file_started{-1};
  Workers w = probe.All(engine);
  // Wraps the probe's report-file worker to sample the folder list and its free slots at the
  // moment the file starts.
  w.ReportFile = [&, inner = w.ReportFile](TReportFileInfo task, std::stop_token stop) {
    folders_queued_when_file_started = engine.ReportFolderList.Count();
    folder_slots_when_file_started = engine.ReportFolderSemaphore.Count();
    inner(std::move(task), stop);
  };
  ASSERT_TRUE(StartEngine(engine, w));

  ASSERT_TRUE(probe.WaitStarted(1));  // f1 holds the only report-folder slot; f2 waits
  EXPECT_EQ(probe.Started(), (std::vector<std::string>{"report folder f1"}));
  // Lets f1 finish, which frees the slot for f2.
  probe.Allow(1);
  ASSERT_TRUE(probe.WaitStarted(2));
  // f2 has left the list but is still being applied: the file's folder may be the one it makes.
  probe.Allow(1);
  ASSERT_TRUE(probe.WaitStarted(3));
  EXPECT_EQ(probe.Started().back(), "report file x");
  // At the file's start no folder was queued and every report-folder slot was free, so f2 had
  // finished and not merely left the list.
  EXPECT_EQ(folders_queued_when_file_started, 0);
  EXPECT_EQ(folder_slots_when_file_started, engine.nReportFolderThreadCount);
  probe.AllowAll();
  ASSERT_TRUE(probe.WaitFinished(3));
}

class EngineSettlesTest : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EngineSettlesTest, CountersAndSlotsReturnWhenAllWorkersEnd) {
  const bool workers_throw = GetParam();
  // 11 task kinds, 3 of each: 33 tasks, which is the count awaited below.
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    QueueUpload(n);
    QueueCreateFolder(n);
    QueueDownload(n);
    QueueDeleteFolder(n);
    QueueDeleteFile(n);
    QueueRenameFolder(n);
    QueueRenameFile(n);
    QueueSimple(n);
    QueueCheckBoth(n);
    QueueReportFile(n);
    QueueReportFolder(n);
  }
  // In the "Throwing" instance, the probe's workers end by throwing.
  if (workers_throw) probe.ThrowOnFinish();
  probe.AllowAll();
  ASSERT_TRUE(StartEngine(engine, probe.All(engine)));
  ASSERT_TRUE(probe.WaitFinished(33));

  EXPECT_EQ(engine.nTastCount, 0);
  EXPECT_EQ(engine.nUpdateTastCount, 0);
  EXPECT_EQ(engine.nDownloadTastCount, 0);
  struct Slots {
    const char* name;
    platform::BoundedSemaphore& semaphore;
    int limit;
  };
  const TaskEngine& e = engine;
  for (const Slots& s : std::vector<Slots>{
           {"upload", engine.UploadFileSemaphore, e.nUploadFileThreadCount},
           {"create folder", engine.CreateFolderSemaphore, e.nCreateFolderThreadCount},
           {"download", engine.DownloadFileSemaphore, e.nDownloadFileThreadCount},
           {"delete folder", engine.DeleteFolderSemaphore, e.nDeleteFolderThreadCount},
           {"delete file", engine.DeleteFileSemaphore, e.nDeleteFileThreadCount},
           {"rename folder", engine.RenameFolderSemaphore, e.nRenameFolderThreadCount},
           {"rename file", engine.RenameFileSemaphore, e.nRenameFileThreadCount},
           {"simple", engine.SimpleFileSynchronizeSemaphore, e.nSimpleFileSynchronizeThreadCount},
           {"check both", engine.CheckBothFileSemaphore, e.nCheckBothFileThreadCount},
           {"report file", engine.ReportFileSemaphore, e.nReportFileThreadCount},
           {"report folder", engine.ReportFolderSemaphore, e.nReportFolderThreadCount}}) {
    // Each pool must be back at its thread-count limit, meaning every slot taken for a task was
    // returned, throwing or not.
    EXPECT_EQ(s.semaphore.Count(), s.limit) << s.name;
  }
  EXPECT_EQ(engine.CountPendingTasks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Workers, EngineSettlesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Throwing" : "Returning"; });

}  // namespace
}  // namespace vh::sync::testing
