#include "base/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace vh::base {
namespace {

using namespace std::string_literals;

struct RoundTrip {
  std::string utf8;
  std::string ansi;
};

TEST(CodePage, RepresentableCharactersMapBothWays) {
  const RoundTrip cases[] = {
      {"plain ASCII 123", "plain ASCII 123"},
      {"\u20AC", "\x80"},                       // euro sign
      {"\u201Equoted\u201C", "\x84quoted\x93"},  // low and high double quotes
      {"\u0152uvre \u2122", "\x8Cuvre \x99"},
      {"\u0178", "\x9F"},
      {"caf\u00E9 \u00FF \u00A0", "caf\xE9 \xFF \xA0"},
      {"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // bytes 1252 leaves undefined
      {"nul\0inside"s, "nul\0inside"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.utf8;
  }
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  const std::string utf8 = AnsiToUtf8(all_bytes);
  EXPECT_EQ(Utf8ToAnsi(utf8), all_bytes);
  // 128 ASCII bytes stay single; the upper half needs two or three bytes each.
  EXPECT_GT(utf8.size(), all_bytes.size() + 128);
}

TEST(CodePage, UnrepresentableAndInvalidBecomeOneQuestionMarkEach) {
  const RoundTrip cases[] = {
      {"\u65E5\u672C", "??"},             // two CJK characters, three bytes each
      {"x\U0001F600y", "x?y"},            // one character beyond the BMP
      {"\u0101\u0080", "??"},             // a-macron; U+0080 is a C1 control 1252 lacks
      {"\xFF", "?"},                      // never a UTF-8 byte
      {"a\xC3", "a?"},                    // sequence cut at the end
      {"\xE2\x82" "b", "?b"},             // euro sign missing its last byte
      {"\xC0\xAF", "??"},                 // overlong form of "/"
      {"\xED\xA0\x80", "???"},            // encoded surrogate
      {"\xF4\x90\x80\x80", "????"},       // beyond U+10FFFF
      {"\x80z", "?z"},                    // stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
}

TEST(CodePage, AsciiCountsEveryNonAsciiCharacterOnce) {
  const RoundTrip cases[] = {
      {"abc", "abc"},
      {"\u00E9", "?"},
      {"\u20AC", "?"},
      {"\u65E5\u672C\u8A9E", "???"},
      {"a\U0001F600b", "a?b"},
      {"a\xFF\xC3", "a??"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToAscii(c.utf8), c.ansi) << c.utf8;
}

}  // namespace
}  // namespace vh::base
