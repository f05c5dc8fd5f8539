#include "service/change_clock.h"

#include <gtest/gtest.h>

#include <optional>

namespace vh::service {
namespace {

// A report's time stops at the earliest change still being written, so the report after it
// brings that change once it is committed; with nothing being written it is now.
TEST(ChangeClockTest, AReportsTimeNeverPassesAChangeStillBeingWritten) {
  std::string now = "2026-05-05 10:00:00";
  ChangeClock clock([&now] { return now; });
  EXPECT_EQ(clock.CommittedUpTo(), "2026-05-05 10:00:00");

  std::optional<ChangeClock::Stamp> slow(clock.Begin());
  now = "2026-05-05 10:00:01";
  std::optional<ChangeClock::Stamp> quick(clock.Begin());
  EXPECT_EQ(slow->Time(), "2026-05-05 10:00:00");
  EXPECT_EQ(quick->Time(), "2026-05-05 10:00:01");
  now = "2026-05-05 10:00:07";
  EXPECT_EQ(clock.CommittedUpTo(), "2026-05-05 10:00:00");

  slow.reset();  // committed
  EXPECT_EQ(clock.CommittedUpTo(), "2026-05-05 10:00:01");
  quick.reset();
  EXPECT_EQ(clock.CommittedUpTo(), "2026-05-05 10:00:07");
}

// Two changes stamped in the same second: the second's end keeps the first's hold.
TEST(ChangeClockTest, StampsOfOneSecondAreHeldOneByOne) {
  std::string now = "2026-05-05 10:00:00";
  ChangeClock clock([&now] { return now; });
  std::optional<ChangeClock::Stamp> first(clock.Begin());
  std::optional<ChangeClock::Stamp> second(clock.Begin());
  now = "2026-05-05 10:00:02";
  second.reset();
  EXPECT_EQ(clock.CommittedUpTo(), "2026-05-05 10:00:00");
  first.reset();
  EXPECT_EQ(clock.CommittedUpTo(), "2026-05-05 10:00:02");
}

}  // namespace
}  // namespace vh::service
