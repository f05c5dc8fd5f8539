#include "index/reply_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace vh::index {
namespace {

TEST(DecodeBase64Leniently, SkipsWhatIsOutsideTheAlphabet) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QQ", "A"},                          // padding missing
      {"QUI", "AB"},
      {"QUJD\r\nREVG", "ABCDEF"},           // line breaks
      {" QU JD =\t", "ABC"},                // blanks, a stray "="
      {"QQ==QQ==", std::string("A\x04\x10", 3)},  // inner "=" skipped, digits joined
      {"QUJDR", "ABC"},                     // a lone last digit makes no byte
      {"w6k=", "\xC3\xA9"},                 // é
      {"!!!", ""},
      {"AA==", std::string(1, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeBase64Leniently(c.text), c.bytes) << c.text;
}

TEST(RepairUtf8, ReplacesOnlyWhatIsNotUtf8) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string kReplacement = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"D\xC3\xA9j\xC3\xA0", "D\xC3\xA9j\xC3\xA0"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + kReplacement + "b"},
      {"\xC3", kReplacement},                          // cut short
      {"\xC0\xAF", kReplacement + kReplacement},       // overlong "/"
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // surrogate
      {std::string("x\0y", 3), std::string("x\0y", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(RepairUtf8(c.bytes), c.text) << c.bytes;
}

TEST(ParseDecimal, TakesSignedDecimalIntegersOnly) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

TEST(TrimLayout, RemovesOuterLayoutOnly) {
  EXPECT_EQ(TrimLayout("\n  ab c\t\r\n"), "ab c");
  EXPECT_EQ(TrimLayout(" \n "), "");
  EXPECT_EQ(TrimLayout("x"), "x");
}

}  // namespace
}  // namespace vh::index
