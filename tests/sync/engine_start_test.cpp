#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "tests/sync/engine_fixture.h"

namespace vh::sync::testing {
namespace {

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
  engine.*c.limit_field = c.limit;
  for (int i = 0; i < c.tasks; ++i) c.queue(*this, "t" + std::to_string(i));
  ASSERT_TRUE(StartEngine(engine, probe.All(engine)));

  ASSERT_TRUE(probe.WaitStarted(c.limit));
  EXPECT_EQ(probe.Running(), c.limit);
  // Every slot is held, so the rest must still be queued.
  EXPECT_EQ(c.pending(engine), c.tasks - c.limit);

  // One at a time: each finished worker lets exactly one more start.
  for (int started = c.limit; started < c.tasks; ++started) {
    probe.Allow(1);
    ASSERT_TRUE(probe.WaitStarted(started + 1));
    EXPECT_LE(probe.Running(), c.limit);
  }
  probe.AllowAll();
  ASSERT_TRUE(probe.WaitFinished(c.tasks));
  EXPECT_EQ(probe.MaxRunning(), c.limit);
  EXPECT_EQ(c.pending(engine), 0);
}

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
                      LimitCase{"ReportFolder", 4, 1,
                                [](EngineTest& t, const std::string& n) { t.QueueReportFolder(n); },
                                &TaskEngine::nReportFolderThreadCount,
                                [](TaskEngine& e) { return e.ReportFolderList.Count(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, TaskQueuedBeforeTheStartWaitsForIt) {
  QueueCreateFolder("early");
  EXPECT_EQ(engine.Threads.Count(), 0u);  // nothing that could take it
  EXPECT_EQ(engine.CreateFolderList.Count(), 1);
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

  EXPECT_FALSE(StartEngine(engine, probe.All(engine)));
  EXPECT_EQ(engine.Threads.Count(), 1u);
  EXPECT_EQ(engine.CreateFolderSemaphore.Count(), 1);
  EXPECT_EQ(engine.DeleteFolderSemaphore.Count(), 1);
  EXPECT_EQ(engine.DeleteFileSemaphore.Count(), 3);
}

TEST_F(EngineTest, CheckBothDrainRunsOnceWithoutWaitingForSlots) {
  platform::BoundedSemaphore no_slots(0, 1);  // the drain itself never takes a slot
  Workers w;
  w.CheckBothFile = probe.Worker<TCheckBothFileInfo>(engine, no_slots, WorkerCounting::kNone,
                                                     [](const auto& t) { return t.FileName; });
  for (const char* name : {"a", "b", "c"}) QueueCheckBoth(name);
  ASSERT_TRUE(StartEngine(engine, w));
  ASSERT_TRUE(probe.WaitStarted(3));
  probe.AllowAll();
  engine.Threads.WaitIdle();  // the drain and its workers have ended

  QueueCheckBoth("late");
  engine.Threads.WaitIdle();
  EXPECT_THAT(probe.Started(), ::testing::UnorderedElementsAre("a", "b", "c"));
  EXPECT_EQ(engine.CheckBothFileList.Count(), 1);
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

  auto stopped = std::async(std::launch::async, [this] {
    engine.Threads.RequestStopAll();
    engine.Threads.JoinAll();
  });
  ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready);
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
