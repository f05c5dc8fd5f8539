/*
 * Checks that NewLinkToken yields 32 lower-case hex digits with no repeat over 200 draws, and that
 * PublicFileLink joins the base URL, "/file/" and the token.
 */
#include "web/link_calls.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace vh::web {
namespace {

TEST(LinkCalls, ANewAddressIsThirtyTwoRandomLowerCaseHexDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string token = NewLinkToken();
    ASSERT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 200u) << "made at random, never from the name, path or time";
  EXPECT_EQ(PublicFileLink("https://127.0.0.1:47080", "00ff"), "https://127.0.0.1:47080/file/00ff");
}

}  // namespace
}  // namespace vh::web
