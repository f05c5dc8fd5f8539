/*
 * Pins RequestSignature to fixed values. Checks that DateText writes a time in the local zone with
 * its offset, that ParseDateText822 reads that text back to the same instant, and that it refuses
 * malformed dates.
 */
#include "web/signature.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vh::web {
namespace {

constexpr const char* kDigestOfSecret = "5eb65d433a752f20d1da4eb86c784c8a";

// Expected values computed independently (Python hashlib/hmac) from the same definition.
TEST(RequestSignature, MatchesIndependentlyComputedValues) {
  struct Case {
    const char* fields;
    const char* date;
    const char* signature;
  };
  const Case cases[] = {
      {"anna@example.com", "Sat, 1 Jan 2011 09:05:03 +0800", "otXB4ScfZQ3/QtvVSOVEAFBr3Iw="},
      {"", "Sat, 1 Jan 2011 09:05:03 +0800", "b9uWjvTqCYH6rUVUi3yBKjJ0XpI="},
      {"123", "Sun, 2 Jan 2011 09:05:03 -0330", "avEM68qlCN9svYT9kYkHAaUNiY0="},
  };
  for (const Case& c : cases) {
    std::string s = RequestSignature(c.fields, c.date, kDigestOfSecret);
    EXPECT_EQ(s, c.signature) << c.fields;
    // Every case must come out at 28 characters, which padded Base64 gives for 19 to 21 input
    // bytes.
    EXPECT_EQ(s.size(), 28u);
  }
}

class ZoneTest : public ::testing::Test {
 protected:
  void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    // tzset makes the C library reread TZ; without it, localtime could keep the previous zone.
    tzset();
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  // TZ is saved when the fixture is built, so TearDown can restore it, or unset it if it was
  // absent; otherwise later tests would run in the last zone set here.
  std::optional<std::string> saved_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(ZoneTest, DateTextUsesLocalTimeAndItsOffset) {
  const std::time_t t = 1293843903;  // 2011-01-01 01:05:03 UTC
  struct Case {
    const char* tz;
    const char* text;
  };
  const Case cases[] = {
      {"XYZ-8", "Sat, 1 Jan 2011 09:05:03 +0800"},
      {"ABC+3:30", "Fri, 31 Dec 2010 21:35:03 -0330"},
      {"UTC0", "Sat, 1 Jan 2011 01:05:03 +0000"},
      // Daylight saving in effect is part of the offset.
      {"CET-1CEST,M1.1.6/0,M12.5.0", "Sat, 1 Jan 2011 03:05:03 +0200"},
  };
  for (const Case& c : cases) {
    SetZone(c.tz);
    EXPECT_EQ(DateText(t), c.text) << c.tz;
    // Parsing the text back must give t again, so the offset written and the local fields must
    // agree.
    std::time_t back = 0;
    ASSERT_TRUE(ParseDateText822(c.text, back)) << c.text;
    EXPECT_EQ(back, t) << c.text;
  }
}

TEST(ParseDateText822, RefusesMalformedTexts) {
  std::time_t out = 0;
  for (const char* text : {"", "Sat, 1 Jan 2011 09:05:03", "Sat, 1 Foo 2011 09:05:03 +0800",
                           "Sat, 1 Jan 2011 25:05:03 +0800", "Sat, 1 Jan 2011 09:05:03 +0800 x",
                           "Sat, 1 Jan 2011 09:05:03 *0800"})
    EXPECT_FALSE(ParseDateText822(text, out)) << text;
}

}  // namespace
}  // namespace vh::web
