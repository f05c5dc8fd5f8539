#include "app/pause_gate.h"

#include <gtest/gtest.h>

#include <atomic>

#include "app/client_api.h"
#include "sync/engine_start.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/support/process.h"

namespace vh::app {
namespace {

// While paused, a queued task waits with no slot to run in; once resumed, it runs.
TEST_F(ControllerTest, APauseHoldsEveryWorkerSlotUntilResumed) {
  Controller& c = Make();
  c.FormCreate();
  ClientApi api(c);
  std::atomic<int> uploads{0};
  sync::Workers workers;
  workers.UploadFile = [&](sync::TUploadFileInfo, std::stop_token) {
    ++uploads;
    c.UploadFileSemaphore.Release();  // the slot the dispatcher took
  };

  ASSERT_TRUE(Await<bool>([&](auto done) { api.Pause(done); }));
  EXPECT_FALSE(Await<bool>([&](auto done) { api.Pause(done); }));  // paused already
  ASSERT_TRUE(sync::StartEngine(c, workers));  // gives the slots, which the pause takes
  ASSERT_TRUE(test::WaitUntil([&] { return c.Pausing.Settled(); }));
  EXPECT_EQ(c.UploadFileSemaphore.Count(), 0);
  EXPECT_EQ(c.CheckBothFileSemaphore.Count(), 0);
  EXPECT_TRUE(Await<ClientStatus>([&](auto done) { api.Status(done); }).paused);

  c.UploadFileList.Append({});
  EXPECT_EQ(c.UploadFileList.Count(), 1);
  EXPECT_EQ(uploads, 0);

  ASSERT_TRUE(Await<bool>([&](auto done) { api.Resume(done); }));
  EXPECT_TRUE(test::WaitUntil([&] { return uploads == 1; }));
  EXPECT_EQ(c.CheckBothFileSemaphore.Count(), c.nCheckBothFileThreadCount);
  EXPECT_FALSE(Await<ClientStatus>([&](auto done) { api.Status(done); }).paused);
  EXPECT_FALSE(Await<bool>([&](auto done) { api.Resume(done); }));  // not paused
}

// A worker running when the pause begins finishes; its slot then goes to the pause.
TEST_F(ControllerTest, APauseWaitsForTheSlotsOfRunningWorkers) {
  Controller& c = Make();
  c.FormCreate();
  ASSERT_TRUE(sync::StartEngine(c, sync::Workers{}));  // every kind has its slots, no dispatcher
  ASSERT_TRUE(c.UploadFileSemaphore.TryAcquire());     // an upload runs
  ASSERT_TRUE(c.Pausing.Pause());
  ASSERT_TRUE(test::WaitUntil([&] { return c.UploadFileSemaphore.Count() == 0 && c.DownloadFileSemaphore.Count() == 0; }));
  EXPECT_FALSE(c.Pausing.Settled());

  c.UploadFileSemaphore.Release();  // it ends
  EXPECT_TRUE(test::WaitUntil([&] { return c.Pausing.Settled(); }));
  ASSERT_TRUE(c.Pausing.Resume());
  EXPECT_EQ(c.UploadFileSemaphore.Count(), c.nUploadFileThreadCount);
}

}  // namespace
}  // namespace vh::app
