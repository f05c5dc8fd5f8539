/*
 * Tests WorkerFrame, the scope object around each sync worker. Creating a frame raises the
 * engine's task counters for its WorkerCounting kind. Destroying it, including during exception
 * unwinding, lowers them again, raises any completion counter chosen with CountCompletion, and
 * gives one slot back to the bounded semaphore. The tests also check that the slot is released
 * only after this bookkeeping is visible under TaskCountLock, and that a release into a full
 * semaphore leaves its count unchanged.
 */
#include "sync/worker_frame.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace vh::sync {
namespace {

// One counting kind, with the nTastCount, nUpdateTastCount and nDownloadTastCount values expected
// while a frame of that kind is alive.
struct CountingCase {
  WorkerCounting counting;
  int task, upload, download;
};

class WorkerFrameTest : public ::testing::TestWithParam<CountingCase> {};

TEST_P(WorkerFrameTest, CountsWhileRunningAndUncountsOnExit) {
  const CountingCase c = GetParam();
  TaskEngine engine;
  // The semaphore starts at 0 with a maximum of 5, so a count of 1 afterwards shows that exactly
  // one slot was released.
  platform::BoundedSemaphore slots(0, 5);
  {
    WorkerFrame frame(engine, slots, c.counting);
    EXPECT_EQ(engine.nTastCount, c.task);
    EXPECT_EQ(engine.nUpdateTastCount, c.upload);
    EXPECT_EQ(engine.nDownloadTastCount, c.download);
    // The frame only releases a slot and never takes one, so the count stays 0 while it is alive.
    EXPECT_EQ(slots.Count(), 0);
  }
  EXPECT_EQ(engine.nTastCount, 0);
  EXPECT_EQ(engine.nUpdateTastCount, 0);
  EXPECT_EQ(engine.nDownloadTastCount, 0);
  EXPECT_EQ(slots.Count(), 1);
}

TEST_P(WorkerFrameTest, ExceptionStillUncountsAndGivesSlotBack) {
  const CountingCase c = GetParam();
  TaskEngine engine;
  platform::BoundedSemaphore slots(0, 5);
  EXPECT_THROW(
      {
        WorkerFrame frame(engine, slots, c.counting);
        frame.CountCompletion(engine.nUploadFileCount);
        throw std::runtime_error("task failed");
      },
      std::runtime_error);
  EXPECT_EQ(engine.nTastCount, 0);
  EXPECT_EQ(engine.nUpdateTastCount, 0);
  EXPECT_EQ(engine.nDownloadTastCount, 0);
  // The completion counter still rises because it is raised during unwinding, just as the task
  // counters fall.
  EXPECT_EQ(engine.nUploadFileCount, 1);
  EXPECT_EQ(slots.Count(), 1);
}

// Upload and download kinds raise nTastCount as well as their own counter, so both show 1 for the
// task count.
INSTANTIATE_TEST_SUITE_P(Kinds, WorkerFrameTest,
                         ::testing::Values(CountingCase{WorkerCounting::kNone, 0, 0, 0},
                                           CountingCase{WorkerCounting::kTask, 1, 0, 0},
                                           CountingCase{WorkerCounting::kUpload, 1, 1, 0},
                                           CountingCase{WorkerCounting::kDownload, 1, 0, 1}));

TEST(WorkerFrame, CompletionCounterRaisedOnlyWhenChosen) {
  TaskEngine engine;
  platform::BoundedSemaphore slots(0, 5);
  { WorkerFrame frame(engine, slots, WorkerCounting::kTask); }
  {
    WorkerFrame frame(engine, slots, WorkerCounting::kTask);
    frame.CountCompletion(engine.nCreateFolderCount);
    EXPECT_EQ(engine.nCreateFolderCount, 0);  // raised at the end, not before
  }
  EXPECT_EQ(engine.nCreateFolderCount, 1);
  EXPECT_EQ(engine.nRenameFolderCount, 0);
}

TEST(WorkerFrame, SlotIsReleasedAfterTheBookkeeping) {
  TaskEngine engine;
  // With a maximum of 1, the thread's Acquire blocks until the frame below releases its slot.
  platform::BoundedSemaphore slots(0, 1);
  std::promise<int> seen;
  std::jthread next([&](std::stop_token stop) {
    // The next worker of the kind can start only once this one no longer counts.
    if (!slots.Acquire(stop)) return;
    std::lock_guard lock(engine.TaskCountLock);
    // If the thread saw the counts before the frame's bookkeeping, it would read 1 + 1 + 0 = 2.
    // After the bookkeeping it reads 0 + 0 + 1*100 = 100.
    seen.set_value(engine.nTastCount + engine.nUpdateTastCount + engine.nUploadFileCount * 100);
  });
  {
    WorkerFrame frame(engine, slots, WorkerCounting::kUpload);
    frame.CountCompletion(engine.nUploadFileCount);
  }
  auto result = seen.get_future();
  // ASSERT stops the test here, so get() cannot block forever if the slot never came back.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(result.get(), 100);
}

TEST(WorkerFrame, ReleaseIntoAFullSemaphoreChangesNothing) {
  // A worker started without a slot (by another worker) must not raise the limit.
  TaskEngine engine;
  // The semaphore is already full at 3 of 3, so the frame's release has no room left.
  platform::BoundedSemaphore slots(3, 3);
  { WorkerFrame frame(engine, slots, WorkerCounting::kNone); }
  EXPECT_EQ(slots.Count(), 3);
}

}  // namespace
}  // namespace vh::sync
