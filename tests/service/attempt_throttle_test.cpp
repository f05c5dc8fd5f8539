// The throttle of sign-in and registration attempts, on real threads.
#include "service/attempt_throttle.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vh::service {
namespace {

using namespace std::chrono_literals;

TEST(AttemptThrottle, HoldsBackAtMostSomeAttemptsAndAnswersTheRestAtOnce) {
  // One failure holds "ann" back for an hour.
  AttemptThrottle throttle({.account_failures = 1, .address_failures = 1000, .first_delay = 1h,
                            .delay_limit = 1h});
  EXPECT_EQ(throttle.Wait("10.0.0.1", "ann@example.com"), AttemptThrottle::Turn::Go);
  throttle.Failed("10.0.0.1", "ann@example.com");

  std::vector<AttemptThrottle::Turn> turns(AttemptThrottle::kMaxWaiting);
  std::vector<std::thread> waiting;
  for (auto& turn : turns)
    waiting.emplace_back([&throttle, &turn] { turn = throttle.Wait("10.0.0.2", "ANN@example.com"); });
  while (throttle.Waiting() < AttemptThrottle::kMaxWaiting) std::this_thread::yield();

  EXPECT_EQ(throttle.Wait("10.0.0.3", "ann@example.com"), AttemptThrottle::Turn::Busy);
  // Other names, from any address, are not held back.
  EXPECT_EQ(throttle.Wait("10.0.0.1", "bob@example.com"), AttemptThrottle::Turn::Go);

  throttle.Stop();  // as the service does when it stops
  for (auto& thread : waiting) thread.join();
  for (auto turn : turns) EXPECT_EQ(turn, AttemptThrottle::Turn::Stopped);
  EXPECT_EQ(throttle.Wait("10.0.0.1", "bob@example.com"), AttemptThrottle::Turn::Stopped);
}

TEST(AttemptThrottle, ASuccessForgetsTheAccountsFailuresButNotTheAddresss) {
  AttemptThrottle throttle({.account_failures = 1, .address_failures = 2, .first_delay = 1h,
                            .delay_limit = 1h});
  throttle.Failed("10.0.0.1", "ann@example.com");
  throttle.Succeeded("ann@example.com");
  EXPECT_EQ(throttle.Wait("10.0.0.2", "ann@example.com"), AttemptThrottle::Turn::Go);

  throttle.Failed("10.0.0.1", "ann@example.com");
  throttle.Succeeded("ann@example.com");
  // The address has failed twice: its next attempt, for any name, waits. Nothing is waiting
  // yet, so it does; Stop ends the wait.
  std::thread held([&throttle] {
    EXPECT_EQ(throttle.Wait("10.0.0.1", "carl@example.com"), AttemptThrottle::Turn::Stopped);
  });
  while (throttle.Waiting() < 1) std::this_thread::yield();
  throttle.Stop();
  held.join();
}

}  // namespace
}  // namespace vh::service
