/*
 * Checks how StartEngine drives a TaskEngine: how many workers of each kind run at once, tasks
 * queued before the start or after a list has drained, a repeated start, thread growth under many
 * short comparisons, and a stop with work still queued. Most tests use the probe's workers, which
 * hold each started task until the test allows it. That way the numbers running and still queued
 * can be read at fixed points. EngineLimitTest repeats one scenario over one LimitCase per task
 * kind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <string>

#include "tests/sync/engine_fixture.h"

namespace vh::sync::testing {
namespace {

// One task kind's scenario: how many tasks to queue, the limit to write into the engine through
// the pointer-to-member limit_field, how to queue a named task, and how to read how many of that
// kind are still queued.
struct LimitCase {
  const char* name;
  int tasks;
  int limit;
  std::function<void(EngineTest&, const std::string&)> queue;
  int TaskEngine::*limit_field;
  std::function<int(TaskEngine&)> pending;
};

class EngineLimitTest : public EngineTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(EngineLimitTest, NeverMoreWorkersAtOnceThanTheLimitAndAllTasksDone) {
  const LimitCase& c = GetParam();
  // The limit is set before the engine starts, and every case queues more tasks than its limit, so
  // some must wait.
  engine.*c.limit_field = c.limit;
  for (int i = 0; i < c.tasks; ++i) c.queue(*this, "t" + std::to_string(i));
  ASSERT_TRUE(StartEngine(engine, probe.All(engine)));

  // The probe holds every started worker, so once this many have started, none has finished yet.
  ASSERT_TRUE(probe.WaitStarted(c.limit));
  EXPECT_EQ(probe.Running(), c.limit);
  // Every slot is held, so the rest must still be queued.
  EXPECT_EQ(c.pending(engine), c.tasks - c.limit);

  // One at a time: each finished worker lets exactly one more start.
  for (int started = c.limit; started < c.tasks; ++started) {
    probe.Allow(1);
    // For Upload, with 40 tasks and a limit of 30, the loop runs ten times, waiting for starts 31
    // through 40, and Running must never pass 30 in between.
    ASSERT_TRUE(probe.WaitStarted(started + 1));
    EXPECT_LE(probe.Running(), c.limit);
  }
  probe.AllowAll();
  ASSERT_TRUE(probe.WaitFinished(c.tasks));
  // Equal, not merely at most: the limit was reached and never exceeded.
  EXPECT_EQ(probe.MaxRunning(), c.limit);
  EXPECT_EQ(c.pending(engine), 0);
}

// Each case is named by its name field, so a failure reads, for example, as
// Lists/EngineLimitTest.NeverMoreWorkersAtOnceThanTheLimitAndAllTasksDone/Download.
INSTANTIATE_TEST_SUITE_P(
    Lists, EngineLimitTest,
    ::testing::Values(LimitCase{"CreateFolder", 10, 1,
                                [](EngineTest& t, const std::string& n) { t.QueueCreateFolder(n); },
                                &TaskEngine::nCreateFolderThreadCount,
                                [](TaskEngine& e) { return e.CreateFolderList.Count(); }},
                      LimitCase{"Upload", 40, 30,
                                [](EngineTest& t, const std::string& n) { t.QueueUpload(n); },
                                &TaskEngine::nUploadFileThreadCount,
                                [](TaskEngine& e) { return e.UploadFileList.Count(); }},
                      LimitCase{"Download", 34, 30,
                                [](EngineTest& t, const std::string& n) { t.QueueDownload(n); },
                                &TaskEngine::nDownloadFileThreadCount,
                                [](TaskEngine& e) { return e.DownloadFileList.Count(); }},
                      LimitCase{"DeleteFile", 8, 3,
                                [](EngineTest& t, const std::string& n) { t.QueueDeleteFile(n); },
                                &TaskEngine::nDeleteFileThreadCount,
                                [](TaskEngine& e) { return e.DeleteFileList.Count(); }},
                      LimitCase{"RenameFolder", 6, 3,
                                [](EngineTest& t, const std::string& n) { t.QueueRenameFolder(n); },
                                &TaskEngine::nRenameFolderThreadCount,
                                [](TaskEngine& e) { return e.RenameFolderList.Count(); }},
                      LimitCase{"CheckBoth", 6, 2,
                                [](EngineTest& t, const std::string& n) { t.QueueCheckBoth(n); },
                                &TaskEngine::nCheckBothFileThreadCount,
                                [](TaskEngine& e) { return e.CheckBothFileList.Count(); }},
                      LimitCase{"ReportFolder", 4, 1,
                                [](EngineTest& t, const std::string& n) { t.QueueReportFolder(n); },
                                &TaskEngine::nReportFolderThreadCount,
                                [](TaskEngine& e) { return e.ReportFolderList.Count(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, TaskQueuedBeforeTheStartWaitsForIt) {
  QueueCreateFolder("early");
  EXPECT_EQ(engine.Threads.Count(), 0u);  // nothing that could take it
  EXPECT_EQ(engine.CreateFolderList.Count(), 1);
  // Allowed before the start, so the one worker is not held and WaitFinished(1) can succeed.
  probe.AllowAll();
  ASSERT_TRUE(StartEngine(engine, probe.All(engine)));
  ASSERT_TRUE(probe.WaitFinished(1));
  EXPECT_EQ(probe.Started(), (std::vector<std::string>{"mkdir early"}));
}

TEST_F(EngineTest, SecondStartDoesNothing) {
  Workers only_folders;
  only_folders.CreateFolder = probe.All(engine).CreateFolder;
  ASSERT_TRUE(StartEngine(engine, only_folders));
  EXPECT_EQ(engine.Threads.Count(), 1u);  // one dispatcher; kinds without a worker are not served
  // Slots are given to every kind all the same, once.
  EXPECT_EQ(engine.CreateFolderSemaphore.Count(), 1);
  EXPECT_EQ(engine.DeleteFolderSemaphore.Count(), 1);
  EXPECT_EQ(engine.DeleteFileSemaphore.Count(), 3);

  // A second start returns false and changes nothing; had the slots been released again,
  // DeleteFileSemaphore would read 6 instead of 3.
  EXPECT_FALSE(StartEngine(engine, probe.All(engine)));
  EXPECT_EQ(engine.Threads.Count(), 1u);
  EXPECT_EQ(engine.CreateFolderSemaphore.Count(), 1);
  EXPECT_EQ(engine.DeleteFolderSemaphore.Count(), 1);
  EXPECT_EQ(engine.DeleteFileSemaphore.Count(), 3);
}

TEST_F(EngineTest, CheckBothTaskQueuedAfterTheStartIsComparedToo) {
  for (const char* name : {"a", "b"}) QueueCheckBoth(name);
  probe.AllowAll();
  ASSERT_TRUE(StartEngine(engine, probe.All(engine)));
  ASSERT_TRUE(probe.WaitFinished(2));

  QueueCheckBoth("late");  // as a rescan queues it
  // The third finish can only be the late task, taken after the list had drained once, so the
  // dispatcher kept serving the list.
  ASSERT_TRUE(probe.WaitFinished(3));
  EXPECT_THAT(probe.Started(), ::testing::UnorderedElementsAre("check a", "check b", "check late"));
  EXPECT_EQ(engine.CheckBothFileList.Count(), 0);
}

// Threads of this process as the kernel counts them.
int LiveThreads() {
  // Each entry under /proc/self/task is one thread of the process, so this count works only where
  // that Linux directory exists.
  int count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task");
       it != std::filesystem::directory_iterator(); ++it)
    ++count;
  return count;
}

TEST_F(EngineTest, HundredThousandSlowComparisonsRunOnBoundedThreads) {
  constexpr int kTasks = 100000;
  constexpr int kSlowTasks = 200;  // large files on a slow disk: long enough for threads to pile up
  // The dispatcher, a thread per slot, and a few that gave their slot back and are still ending.
  const int allowed = 1 + engine.nCheckBothFileThreadCount + 8;
  for (int i = 0; i < kTasks; ++i) QueueCheckBoth(std::to_string(i));
  // Taken after queuing and before the start, so a later reading minus this one counts only the
  // threads made since.
  const int before = LiveThreads();

  std::atomic<int> compared{0}, peak{0};
  Workers w;
  w.CheckBothFile = [&](TCheckBothFileInfo, std::stop_token stop) {
    const WorkerFrame frame(engine, engine.CheckBothFileSemaphore, WorkerCounting::kNone);
    const int done = compared.load();
    // done is read before this worker's own increment, so about the first 200 comparisons are
    // slow, give or take those running at once.
    const bool slow = done < kSlowTasks;
    if (slow || done % 64 == 0) {  // counting costs a directory listing: often enough
      const int extra = LiveThreads() - before;
      int seen = peak.load();
      // Raises peak to extra only if extra is larger. On a failed exchange, seen is reloaded with
      // the current peak, and the loop ends once peak is at least extra.
      while (extra > seen && !peak.compare_exchange_weak(seen, extra)) {
      }
      if (extra > allowed) engine.Threads.RequestStopAll();  // fail now, not by exhaustion
    }
    if (slow) platform::SleepFor(stop, std::chrono::milliseconds(5));
    // Counted after the work, so compared is the number of finished comparisons that the loop
    // below waits for.
    ++compared;
  };
  ASSERT_TRUE(StartEngine(engine, w));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  // Polls every 10 ms until all 100000 are compared, the peak passes allowed, or five minutes go
  // by; the checks below then tell which of these happened.
  while (compared.load() < kTasks && peak.load() <= allowed &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  EXPECT_LE(peak.load(), allowed);
  EXPECT_EQ(compared.load(), kTasks);
  EXPECT_EQ(engine.CheckBothFileList.Count(), 0);
}

TEST_F(EngineTest, StopEndsDispatchersAndWaitingWorkersWithTasksStillQueued) {
  for (int i = 0; i < 50; ++i) QueueUpload("u" + std::to_string(i));
  for (int i = 0; i < 5; ++i) QueueCreateFolder("d" + std::to_string(i));
  QueueReportFolder("f1");
  QueueReportFolder("f2");
  QueueReportFile("x");
  for (const char* name : {"a", "b", "c"}) QueueCheckBoth(name);
  ASSERT_TRUE(StartEngine(engine, probe.All(engine)));
  // 30 uploads, 1 folder, 1 report folder, 2 comparisons (the third waits for a slot).
  ASSERT_TRUE(probe.WaitStarted(34));

  // Stopping runs on its own thread, so a stop that hangs while the probe still holds 34 workers
  // fails the wait below instead of blocking the whole test.
  auto stopped = std::async(std::launch::async, [this] {
    engine.Threads.RequestStopAll();
    engine.Threads.JoinAll();
  });
  ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
  // Of the 50 uploads, 30 were taken, leaving 20. Likewise 5 − 1 folders and 2 − 1 folder reports
  // remain, and the one file report stays queued.
  EXPECT_EQ(engine.UploadFileList.Count(), 20);
  EXPECT_EQ(engine.CreateFolderList.Count(), 4);
  EXPECT_EQ(engine.ReportFolderList.Count(), 1);
  EXPECT_EQ(engine.ReportFileList.Count(), 1);
  // The report-file dispatcher gave back the slot it held while waiting.
  EXPECT_EQ(engine.ReportFileSemaphore.Count(), 30);
  EXPECT_EQ(engine.nTastCount, 0);
}

}  // namespace
}  // namespace vh::sync::testing
