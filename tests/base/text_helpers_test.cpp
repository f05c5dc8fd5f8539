/*
 * Tests text helpers from base/text_helpers.h: the number-text rule, human-readable sizes,
 * date-time parsing into std::tm, the local UTC offset and case-insensitive pattern search. The
 * offset test changes the process TZ variable through ScopedTimeZone, which restores it on scope
 * exit so later tests see the original zone.
 */
#include "base/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vh::base {
namespace {

// '1000' and '10.5' pass but '100.5' and '00.1' fail, so the rule is more than digits around one
// inner dot; signs, spaces and bare leading or trailing dots are refused.
TEST(IsNumberTextTest, FollowsTheDigitAndDotRules) {
  struct Case {
    std::string text;
    bool number;
  };
  const Case cases[] = {
      {"1001", true}, {"10.5", true},  {"0.25", true},  {"7", true},    {"100.5", false},
      {".5", false},  {"5.", false},   {"1.2.3", false}, {"", false},    {"1a", false},
      {"-1", false},  {" 1", false},   {"00.1", false}, {"1000", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNumberText(c.text), c.number) << '"' << c.text << '"';
  }
}

// The unit is chosen before rounding: 1048575 is under 1 MB, so it reads 1023.999 KB, shown as
// 1024 KB. 1034 / 1024 = 1.0098 gives 1.01, trailing zeros are dropped, negatives stay in bytes,
// and the MB variant stops at MB, so 1 GB reads 1024 MB.
TEST(FormatSizeTextTest, UsesTheLargestUnitWithUpToTwoDecimals) {
  struct Case {
    std::int64_t bytes;
    std::string text;
    std::string in_mb;  // megabytes the largest unit
  };
  const Case cases[] = {
      {0, "0 Byte", "0 Byte"},
      {1023, "1023 Byte", "1023 Byte"},
      {-5, "-5 Byte", "-5 Byte"},
      {1024, "1 KB", "1 KB"},
      {1536, "1.5 KB", "1.5 KB"},
      {1280, "1.25 KB", "1.25 KB"},
      {1034, "1.01 KB", "1.01 KB"},           // 1.0098 rounds up
      {2500, "2.44 KB", "2.44 KB"},           // 2.4414
      {1048575, "1024 KB", "1024 KB"},        // 1023.999 rounds to a whole number
      {1048576, "1 MB", "1 MB"},
      {1572864, "1.5 MB", "1.5 MB"},
      {1073741824, "1 GB", "1024 MB"},
      {5368709120 + 268435456, "5.25 GB", "5376 MB"},
      {1099511627776, "1024 GB", "1048576 MB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSizeText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(FormatSizeTextInMB(c.bytes), c.in_mb) << c.bytes;
  }
}

// Fields follow std::tm: tm_year counts from 1900, so 2010 gives 110, and tm_mon from 0, so May
// gives 4. tm_isdst is -1 so mktime decides daylight saving. Seconds are optional and text after
// them is ignored.
TEST(ParseDateTextTest, ReadsMinutesAndSeconds) {
  const auto with_seconds = ParseDateText("2010-05-14 09:30:07");
  ASSERT_TRUE(with_seconds.has_value());
  EXPECT_EQ(with_seconds->tm_year, 110);
  EXPECT_EQ(with_seconds->tm_mon, 4);
  EXPECT_EQ(with_seconds->tm_mday, 14);
  EXPECT_EQ(with_seconds->tm_hour, 9);
  EXPECT_EQ(with_seconds->tm_min, 30);
  EXPECT_EQ(with_seconds->tm_sec, 7);
  EXPECT_EQ(with_seconds->tm_isdst, -1);

  const auto without_seconds = ParseDateText("2012-02-29 23:59");
  ASSERT_TRUE(without_seconds.has_value());
  EXPECT_EQ(without_seconds->tm_mday, 29);
  EXPECT_EQ(without_seconds->tm_min, 59);
  EXPECT_EQ(without_seconds->tm_sec, 0);

  const auto with_tail = ParseDateText("2010-05-14 09:30:07.250 extra");
  ASSERT_TRUE(with_tail.has_value());
  EXPECT_EQ(with_tail->tm_sec, 7);
}

// Refused: a missing time, other separators, an out-of-range month, hour, minute or second, 29
// February in a non-leap year, and one-digit minutes or seconds.
TEST(ParseDateTextTest, RefusesWhatIsNotADateTime) {
  const char* const bad[] = {
      "",   "2010-05-14",        "2010/05/14 09:30",  "2010-13-01 00:00", "2011-02-29 10:00",
      "2010-05-14 24:00",      "2010-05-14 09:60", "2010-05-14T09:30", "2010-05-14 09:30:61",
      "abcd-ef-gh ij:kl",      "2010-05-14 09:3",  "2010-05-14 09:30:5",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(ParseDateText(text).has_value()) << '"' << text << '"';
  }
}

// Sets TZ for one test and puts the previous value back.
class ScopedTimeZone {
 public:
  // tzset makes the C library reread TZ; without it the local-time functions could keep using the
  // previous zone.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was unset, so the destructor unsets it instead of setting an empty value.
  std::optional<std::string> saved_;
};

// 'XYZ+3:30' lies 3 h 30 min west, so the expected offset is -210 minutes, and 'ABC-5:45' lies
// east, giving +345.
TEST(GetLocalTimeOffsetTest, IsMinutesEastOfUtc) {
  struct Case {
    const char* zone;  // POSIX zones count hours west of UTC
    std::int64_t minutes;
  };
  const Case cases[] = {{"XYZ+3:30", -210}, {"ABC-5:45", 345}, {"UTC0", 0}, {"EST+5", -300}};
  for (const auto& c : cases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(GetLocalTimeOffset(), c.minutes) << c.zone;
  }
}

// Matches anywhere in the text unless anchored and ignores case. A pattern that fails to compile
// gives false rather than throwing, and an empty pattern matches.
TEST(MatchesPatternTest, SearchesIgnoringCase) {
  struct Case {
    std::string text, pattern;
    bool matches;
  };
  const Case cases[] = {
      {"Ann@Example.COM", R"(^[\w.+-]+@[\w-]+(\.[\w-]+)+$)", true},
      {"ann@example", R"(^[\w.+-]+@[\w-]+(\.[\w-]+)+$)", false},
      {"my Secret1 word", "secret\\d", true},  // found inside the text
      {"abc", "x", false},
      {"abc", "(unclosed", false},             // invalid pattern
      {"abc", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
  }
}

}  // namespace
}  // namespace vh::base
