#include "service/change_clock.h"

#include <gtest/gtest.h>

#include <optional>

#include "service/time_text.h"

namespace vh::service {
namespace {

constexpr std::time_t kTen = 1778000400;  // a whole minute

std::string At(std::time_t when) { return ServiceTimeText(when); }

// A report names the second before the earliest change still being written, so the next report
// (inclusive) brings it once committed; with nothing being written, the present second.
TEST(ChangeClockTest, AReportIsCompleteUpToTheSecondBeforeAChangeStillBeingWritten) {
  std::time_t now = kTen - 5;
  ChangeClock clock([&now] { return now; });
  EXPECT_EQ(clock.CompleteUpTo(), At(kTen - 5));

  now = kTen + 1;
  std::optional<ChangeClock::Stamp> slow(clock.Begin());
  now = kTen + 2;
  std::optional<ChangeClock::Stamp> quick(clock.Begin());
  EXPECT_EQ(slow->Time(), At(kTen + 1));
  EXPECT_EQ(quick->Time(), At(kTen + 2));
  now = kTen + 7;
  EXPECT_EQ(clock.CompleteUpTo(), At(kTen));

  slow.reset();  // committed
  EXPECT_EQ(clock.CompleteUpTo(), At(kTen + 1));
  quick.reset();
  EXPECT_EQ(clock.CompleteUpTo(), At(kTen + 7));
}

// What a report named counts as seen by the computer that applied it, so no change may be
// stamped with that time or earlier once the report has named it, whatever the clock says.
TEST(ChangeClockTest, AChangeStampedAfterAReportIsLaterThanTheTimeItNamed) {
  std::time_t now = kTen;
  ChangeClock clock([&now] { return now; });
  const std::string named = clock.CompleteUpTo();
  EXPECT_GT(clock.Begin().Time(), named);
  now = kTen - 5;  // the clock set back
  EXPECT_GT(clock.Begin().Time(), named);
}

// Two changes stamped in the same second: the end of one keeps the other's hold.
TEST(ChangeClockTest, StampsOfOneSecondAreHeldOneByOne) {
  std::time_t now = kTen;
  ChangeClock clock([&now] { return now; });
  std::optional<ChangeClock::Stamp> first(clock.Begin());
  std::optional<ChangeClock::Stamp> second(clock.Begin());
  now = kTen + 3;
  second.reset();
  EXPECT_EQ(clock.CompleteUpTo(), At(kTen - 1));
  first.reset();
  EXPECT_EQ(clock.CompleteUpTo(), At(kTen + 3));
}

}  // namespace
}  // namespace vh::service
