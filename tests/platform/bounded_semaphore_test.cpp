/*
 * Tests BoundedSemaphore. Release adds to the count only when the whole amount fits under the
 * maximum, and construction rejects counts that cannot hold. Acquire waits until a permit arrives
 * or its stop token is triggered.
 */
#include "platform/bounded_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>

namespace vh::platform {
namespace {

// One Release call on a fresh semaphore, with whether it is accepted and the count expected
// afterwards.
struct ReleaseCase {
  int initial;
  int maximum;
  int release;
  bool accepted;
  int count_after;
};

TEST(BoundedSemaphoreTest, ReleasePastTheMaximumChangesNothing) {
  // A release is all or nothing: 19 of 20 plus 2 would reach 21, so it is refused and the count
  // stays 19. A release of 0 or a negative amount is refused too.
  const ReleaseCase cases[] = {
      {0, 20, 1, true, 1},   {0, 20, 20, true, 20},  {0, 20, 21, false, 0},
      {19, 20, 1, true, 20}, {19, 20, 2, false, 19}, {20, 20, 1, false, 20},
      {0, 30, 30, true, 30}, {5, 30, 0, false, 5},   {5, 30, -1, false, 5},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.initial << "/" << c.maximum << " +" << c.release);
    BoundedSemaphore semaphore(c.initial, c.maximum);
    EXPECT_EQ(semaphore.Release(c.release), c.accepted);
    EXPECT_EQ(semaphore.Count(), c.count_after);
  }
}

TEST(BoundedSemaphoreTest, ExtraReleaseByTheLimitHasNoEffect) {
  // A kind released by its limit at start-up and again later stays at its limit.
  BoundedSemaphore semaphore(0, 30);
  EXPECT_TRUE(semaphore.Release(2));
  EXPECT_FALSE(semaphore.Release(30));
  EXPECT_EQ(semaphore.Count(), 2);
  EXPECT_TRUE(semaphore.TryAcquire());
  EXPECT_TRUE(semaphore.TryAcquire());
  EXPECT_FALSE(semaphore.TryAcquire());
  EXPECT_EQ(semaphore.Count(), 0);
}

TEST(BoundedSemaphoreTest, RejectsImpossibleCounts) {
  EXPECT_THROW(BoundedSemaphore(3, 2), std::invalid_argument);
  EXPECT_THROW(BoundedSemaphore(-1, 2), std::invalid_argument);
  // A maximum of 0 is refused, as well as an initial count below zero or above the maximum.
  EXPECT_THROW(BoundedSemaphore(0, 0), std::invalid_argument);
}

TEST(BoundedSemaphoreTest, StopUnblocksAWaitingAcquire) {
  BoundedSemaphore semaphore(0, 1);
  std::promise<bool> result;
  // The latch only shows that the thread has started, so the stop request may reach Acquire before
  // or during its wait.
  std::latch waiting(1);
  std::jthread waiter([&](std::stop_token stop) {
    waiting.count_down();
    result.set_value(semaphore.Acquire(stop));
  });
  waiting.wait();
  waiter.request_stop();
  EXPECT_FALSE(result.get_future().get());
  waiter.join();
  EXPECT_EQ(semaphore.Count(), 0);
  EXPECT_TRUE(semaphore.Release());  // the stopped waiter took nothing
  EXPECT_EQ(semaphore.Count(), 1);
}

TEST(BoundedSemaphoreTest, ReleaseWakesEveryWaiterItCanServe) {
  BoundedSemaphore semaphore(0, 3);
  std::atomic<int> acquired = 0;
  std::latch waiting(3);
  {
    std::jthread waiters[3];
    for (auto& waiter : waiters) {
      waiter = std::jthread([&](std::stop_token stop) {
        waiting.count_down();
        if (semaphore.Acquire(stop)) ++acquired;
      });
    }
    waiting.wait();
    // A single release of 3 must hand one permit to each of the three waiters, not wake only one.
    EXPECT_TRUE(semaphore.Release(3));
    for (auto& waiter : waiters) waiter.join();
  }
  EXPECT_EQ(acquired, 3);
  // All three permits were taken, none were left over, and no waiter got two.
  EXPECT_EQ(semaphore.Count(), 0);
}

}  // namespace
}  // namespace vh::platform
