/*
 * Checks that OpenUrl passes a URL to the xdg-open found on PATH as one argument that no shell
 * interprets, and that it reports failure when PATH holds no xdg-open.
 */
#include "platform/open_url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/platform/scoped_env.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

// A stand-in xdg-open on the PATH writes down the URL it was given.
TEST(OpenUrlTest, TheUrlReachesXdgOpenAsOneArgument) {
  test::TempDir bin;
  const std::string seen = bin.PathOf("seen");
  // The script records its argument count and first argument joined by "|", so "1|" plus the exact
  // URL shows the URL arrived in one piece.
  const std::string opener = bin.WriteFile("xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + seen + "'\n");
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
  // The space, the semicolon and "$(touch ...)" would split the URL or run touch if a shell parsed
  // it, and the absent "ran" file checks that neither happened.
  const std::string url = "https://127.0.0.1:1/login.php?email=a%40b.c&pwd=x y;$(touch " + bin.PathOf("ran") + ")";
  {
    test::ScopedEnv path("PATH", bin.Path() + ":/usr/bin:/bin");
    ASSERT_TRUE(OpenUrl(url));
  }
  // The opener may run after OpenUrl returns, so the test polls until the record holds more than
  // the two characters of count and separator.
  ASSERT_TRUE(test::WaitUntil([&] { return test::TempDir::ReadFile(seen).size() > 2; }));
  EXPECT_EQ(test::TempDir::ReadFile(seen), "1|" + url);
  EXPECT_FALSE(std::filesystem::exists(bin.PathOf("ran")));
}

TEST(OpenUrlTest, WithoutXdgOpenItSaysSo) {
  test::TempDir empty;
  test::ScopedEnv path("PATH", empty.Path());
  EXPECT_FALSE(OpenUrl("https://127.0.0.1:1/"));
}

}  // namespace
}  // namespace vh::platform
