/*
 * Checks the desktop-entry autostart helpers against a temporary XDG_CONFIG_HOME. It covers
 * quoting of the Exec argument, writing and removing the entry file, and reading whether an
 * existing entry is switched on. The fixture points XDG_CONFIG_HOME at a fresh temporary folder
 * for each test, so AutostartEntryPath resolves beneath it.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

using test::TempDir;

// Each case shows one escape rule. The argument is always wrapped in double quotes, and $, " and `
// gain a backslash that is itself doubled. A backslash becomes four, % is doubled, and a newline
// becomes the two characters backslash and n.
TEST(QuoteExecArgumentTest, QuotesAndEscapesAsDesktopEntriesRequire) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/usr/bin/vanehold", R"("/usr/bin/vanehold")"},
      {"/opt/Vane Hold/vanehold", R"("/opt/Vane Hold/vanehold")"},
      {"/opt/a$b", R"("/opt/a\\$b")"},
      {"/opt/a\"b", R"("/opt/a\\"b")"},
      {"/opt/a`b", R"("/opt/a\\`b")"},
      {"/opt/a\\b", R"("/opt/a\\\\b")"},  // a literal backslash takes four
      {"/opt/100%", R"("/opt/100%%")"},
      {"/opt/a\nb", R"("/opt/a\nb")"},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(QuoteExecArgument(argument), quoted);
}

class AutostartTest : public testing::Test {
 protected:
  TempDir dir_;
  // dir_ is declared first, so it already exists when config_home_ and entry_ take paths inside
  // it.
  test::ScopedEnv config_home_{"XDG_CONFIG_HOME", dir_.PathOf("config")};
  std::string entry_ = dir_.PathOf("config/autostart/vanehold.desktop");
};

TEST_F(AutostartTest, EnablingWritesTheEntryAndDisablingRemovesIt) {
  EXPECT_EQ(AutostartEntryPath(), entry_);
  EXPECT_FALSE(IsAutostartEnabled());

  ASSERT_TRUE(SetAutostart(true, "/opt/Vane Hold/bin/vanehold"));
  EXPECT_EQ(TempDir::ReadFile(entry_),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Vanehold\n"
            "Comment=Backup and synchronisation of your folders\n"
            "Exec=\"/opt/Vane Hold/bin/vanehold\"\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_TRUE(IsAutostartEnabled());

  ASSERT_TRUE(SetAutostart(true, "/usr/bin/vanehold"));  // replaces the entry
  EXPECT_NE(TempDir::ReadFile(entry_).find("Exec=\"/usr/bin/vanehold\"\n"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.PathOf("config/autostart")),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind

  ASSERT_TRUE(SetAutostart(false, ""));
  EXPECT_FALSE(std::filesystem::exists(entry_));
  EXPECT_FALSE(IsAutostartEnabled());
  EXPECT_TRUE(SetAutostart(false, ""));  // already off
}

TEST_F(AutostartTest, AnEntrySwitchedOffByTheDesktopCountsAsDisabled) {
  // Only keys in the [Desktop Entry] group count. Spaces around = are allowed, and Hidden=true or
  // the autostart-enabled key set to false disables the entry. A Hidden key under a later group is
  // ignored.
  const std::pair<std::string_view, bool> cases[] = {
      {"[Desktop Entry]\nExec=vanehold\n", true},
      {"[Desktop Entry]\nHidden = true\nExec=vanehold\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=vanehold\n[Desktop Action x]\nHidden=true\n", true},
  };
  for (const auto& [content, enabled] : cases) {
    SCOPED_TRACE(content);
    // Every case overwrites the same entry file, so one case's content never carries over into the
    // next.
    dir_.WriteFile("config/autostart/vanehold.desktop", content);
    EXPECT_EQ(IsAutostartEnabled(), enabled);
  }
}

}  // namespace
}  // namespace vh::platform
