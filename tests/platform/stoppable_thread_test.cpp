/*
 * Checks SleepFor and ThreadGroup. SleepFor waits for a duration unless a stop token fires and
 * returns true only when the full time passed. ThreadGroup starts stop-aware threads, reaps
 * finished ones, and stops and joins the rest on request or on destruction. Latches make each test
 * wait until its threads are running before stopping them, and hour-long sleeps mean a test can
 * only finish if the stop wakes them.
 */
#include "platform/stoppable_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>

namespace vh::platform {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

// A stop requested beforehand makes SleepFor return false without sleeping.
TEST(SleepForTest, ReturnsFalseAtOnceWhenAlreadyStopped) {
  std::stop_source source;
  source.request_stop();
  EXPECT_FALSE(SleepFor(source.get_token(), hours(1)));
}

TEST(SleepForTest, StopWakesASleeperAtOnce) {
  std::promise<bool> result;
  std::latch asleep(1);
  std::jthread sleeper([&](std::stop_token stop) {
    asleep.count_down();
    result.set_value(SleepFor(stop, hours(1)));  // an hour: only the stop can end this test
  });
  asleep.wait();
  sleeper.request_stop();
  EXPECT_FALSE(result.get_future().get());
}

TEST(SleepForTest, ReturnsTrueWhenTheTimePasses) {
  std::stop_source source;
  EXPECT_TRUE(SleepFor(source.get_token(), milliseconds(5)));
  // A zero duration still counts as time passed when no stop was requested.
  EXPECT_TRUE(SleepFor(source.get_token(), milliseconds(0)));
}

TEST(ThreadGroupTest, RequestStopAllEndsEverySleeperAndJoinAllWaits) {
  ThreadGroup group;
  constexpr int kThreads = 6;
  std::atomic<int> stopped = 0;
  std::latch started(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    group.Start([&](std::stop_token stop) {
      started.count_down();
      if (!SleepFor(stop, hours(1))) ++stopped;
    });
  }
  started.wait();
  // Count covers the running threads, and after JoinAll it must be 0.
  EXPECT_EQ(group.Count(), static_cast<std::size_t>(kThreads));
  group.RequestStopAll();
  group.JoinAll();
  EXPECT_EQ(stopped, kThreads);
  EXPECT_EQ(group.Count(), 0u);
}

TEST(ThreadGroupTest, FinishedThreadsAreReaped) {
  ThreadGroup group;
  std::atomic<int> ran = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) group.Start([&](std::stop_token) { ++ran; });
    // Finished threads leave Count, so the 20 threads of a round do not pile up, and 3 rounds of
    // 20 give 60.
    group.WaitIdle();
    EXPECT_EQ(group.Count(), 0u);
  }
  EXPECT_EQ(ran, 60);
}

TEST(ThreadGroupTest, AThreadStartedAfterTheStopRequestSeesIt) {
  ThreadGroup group;
  // The stop request stays in force for threads started later, whose tokens are already stopped.
  group.RequestStopAll();
  std::promise<bool> saw_stop;
  group.Start([&](std::stop_token stop) { saw_stop.set_value(stop.stop_requested()); });
  EXPECT_TRUE(saw_stop.get_future().get());
}

TEST(ThreadGroupTest, JoinAllAlsoJoinsThreadsStartedByMembers) {
  ThreadGroup group;
  std::atomic<bool> child_ran = false;
  std::latch started(1);
  group.Start([&](std::stop_token stop) {
    started.count_down();
    SleepFor(stop, hours(1));
    // Starting work on the way out, as a worker that hands on a task would.
    group.Start([&](std::stop_token) { child_ran = true; });
  });
  started.wait();
  group.RequestStopAll();
  // JoinAll must also wait for the thread started during shutdown, or child_ran could still be
  // false here.
  group.JoinAll();
  EXPECT_TRUE(child_ran);
  EXPECT_EQ(group.Count(), 0u);
}

TEST(ThreadGroupTest, DestructionStopsAndJoins) {
  std::atomic<bool> finished = false;
  {
    ThreadGroup group;
    std::latch started(1);
    group.Start([&](std::stop_token stop) {
      started.count_down();
      SleepFor(stop, hours(1));
      finished = true;
    });
    started.wait();
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vh::platform
