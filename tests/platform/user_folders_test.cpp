/*
 * Checks how user folders are found. ReadUserDir reads one key from a user-dirs file, and the
 * Desktop and Documents getters use that file under XDG_CONFIG_HOME or fall back to folders in
 * HOME. The XDG base folders fall back when unset or relative, and GetAppFolder names the folder
 * that holds the running test binary.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

using test::TempDir;

TEST(ReadUserDirTest, ParsesTheXdgUserDirsFile) {
  struct Case {
    std::string_view content;
    std::string_view expected;
  };
  // A value must be double-quoted and either absolute or begin with $HOME followed by "/" or the
  // closing quote. Escaped quotes are unescaped, leading blanks are allowed, and the last matching
  // line wins. "$HOMESICK" is not $HOME, and a key with a suffix or a leading "#" does not match.
  const Case cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/ana/Desktop"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
       "/home/ana/Schreibtisch"},
      {"XDG_DESKTOP_DIR=\"/data/desk\"\n", "/data/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/ana"},  // switched off: the home folder
      {"XDG_DESKTOP_DIR=\"$HOME\"", "/home/ana"},
      {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", "/home/ana/My \"Desk\""},
      {"XDG_DESKTOP_DIR=\"Desktop\"\n", ""},    // relative: not allowed
      {"XDG_DESKTOP_DIR=$HOME/Desktop\n", ""},  // unquoted: not in the file's format
      {"  XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "/home/ana/Bureau"},
      {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", "/home/ana/B"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", ""},
      {"#XDG_DESKTOP_DIR=\"$HOME/Old\"\n", ""},
      {"XDG_DESKTOP_DIR_X=\"$HOME/Other\"\n", ""},
      {"XDG_DESKTOP_DIR=\"$HOMESICK/Desk\"\n", ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string file = dir.WriteFile("user-dirs.dirs", c.content);
    EXPECT_EQ(ReadUserDir(file, "XDG_DESKTOP_DIR", "/home/ana"), c.expected);
  }
  // A missing file gives empty text.
  EXPECT_EQ(ReadUserDir(dir.PathOf("missing"), "XDG_DESKTOP_DIR", "/home/ana"), "");
}

TEST(UserFoldersTest, DesktopAndDocumentsComeFromTheUsersConfiguration) {
  TempDir dir;
  test::ScopedEnv home("HOME", dir.PathOf("home"));
  test::ScopedEnv config("XDG_CONFIG_HOME", dir.PathOf("cfg"));
  // With no user-dirs file, the defaults are Desktop and Documents inside HOME.
  EXPECT_EQ(GetDesktopFolder(), dir.PathOf("home/Desktop"));
  EXPECT_EQ(GetDocumentsFolder(), dir.PathOf("home/Documents"));

  dir.WriteFile("cfg/user-dirs.dirs",
                "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  EXPECT_EQ(GetDesktopFolder(), dir.PathOf("home/Bureau"));
  EXPECT_EQ(GetDocumentsFolder(), "/srv/docs");
}

TEST(UserFoldersTest, XdgBaseFoldersIgnoreRelativeValues) {
  TempDir dir;
  test::ScopedEnv home("HOME", dir.Path());
  {
    test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");
    // An unset XDG_DATA_HOME and a relative XDG_CONFIG_HOME both fall back to .local/share and
    // .config under HOME.
    EXPECT_EQ(XdgDataHome(), dir.Path() + "/.local/share");
    EXPECT_EQ(XdgConfigHome(), dir.Path() + "/.config");
  }
  test::ScopedEnv data("XDG_DATA_HOME", "/srv/data");
  EXPECT_EQ(XdgDataHome(), "/srv/data");
  EXPECT_EQ(HomeFolder(), dir.Path());
}

TEST(UserFoldersTest, AppFolderHoldsTheRunningProgram) {
  const std::string folder = GetAppFolder();
  ASSERT_FALSE(folder.empty());
  // equivalent compares the folders themselves, so links or different spellings of the same path
  // still match.
  EXPECT_TRUE(std::filesystem::equivalent(folder, std::string(VH_BINARY_DIR) + "/tests"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/platform_tests"));
}

}  // namespace
}  // namespace vh::platform
