/*
 * Table-driven checks of the reply text helpers. DecodeReplyText turns a body into UTF-8 by the
 * charset named in the Content-Type, and falls back to one byte per character when no charset, an
 * unknown one or an undecodable one is named. SplitReplyLines splits at any line end, and
 * JoinReplyLines joins with CR LF.
 */
#include "web/reply_text.h"

#include <gtest/gtest.h>

namespace vh::web {
namespace {

TEST(DecodeReplyText, FollowsTheCharsetOfTheContentType) {
  struct Case {
    const char* content_type;
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {"text/plain; charset=utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"text/plain; charset=\"UTF-8\"", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"text/plain", "caf\xE9", "caf\xC3\xA9"},  // none named: one byte, one character
      {"", "caf\xE9", "caf\xC3\xA9"},
      {"text/plain; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {"text/plain;charset=windows-1252", "\x80", "\xE2\x82\xAC"},  // through iconv
      {"text/plain; charset=utf-16le", std::string("1\0", 2), "1"},
      {"text/plain; charset=no-such-set", "caf\xE9", "caf\xC3\xA9"},  // unknown: ISO-8859-1
      {"text/plain; charset=shift_jis", "\x82", "\xC2\x82"},          // undecodable: ISO-8859-1
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeReplyText(c.body, c.content_type), c.text) << c.content_type;
}

TEST(SplitReplyLines, SplitsAtCrLfLfOrCr) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // A trailing line end adds no empty line, so "1\r\n" gives one line and "\n" gives a single
  // empty one; CR LF counts as one break, not two.
  const Case cases[] = {
      {"", {}},
      {"1", {"1"}},
      {"1\r\n", {"1"}},
      {"1\r\n2\n3\r4", {"1", "2", "3", "4"}},
      {"0\r\n\r\nx", {"0", "", "x"}},
      {"\n", {""}},
      {"a\n\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitReplyLines(c.text), c.lines) << c.text;
}

TEST(JoinReplyLines, JoinsWithCrLf) {
  EXPECT_EQ(JoinReplyLines({"0", "x"}), "0\r\nx");
  EXPECT_EQ(JoinReplyLines({}), "");
}

}  // namespace
}  // namespace vh::web
