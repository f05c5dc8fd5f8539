/*
 * Tests IniFile and the profile-string helpers on real files. It checks case-insensitive parsing,
 * that Write keeps the rest of a file byte for byte, key erasure, and the mode and failure result
 * of Save.
 */
#include "store/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace vh::store {
namespace {

TEST(IniFile, MissingFileGivesDefaults) {
  test::TempDir dir;
  IniFile ini(dir.PathOf("absent.ini"));
  // The third argument is returned when the key is absent.
  EXPECT_EQ(ini.Read("Option", "language", "english"), "english");
  EXPECT_FALSE(ini.HasKey("Option", "language"));
}

TEST(IniFile, SectionsAndKeysIgnoreCaseAndFirstOccurrenceWins) {
  test::TempDir dir;
  // The first section uses CRLF and spaces around key and value, which reading trims. The repeated
  // section in other case is ignored in favour of the first, and surrounding double quotes are
  // removed from a value.
  std::string path = dir.WriteFile("a.ini",
                                   "[Option]\r\n Login Automatically = 0 \r\n"
                                   "[option]\nlogin automatically=1\n"
                                   "[Proxy]\nServer=\"quoted value\"\n");
  IniFile ini(path);
  EXPECT_EQ(ini.Read("OPTION", "LOGIN AUTOMATICALLY", "x"), "0");
  EXPECT_EQ(ini.Read("proxy", "server"), "quoted value");
}

TEST(IniFile, WriteReplacesInPlaceAndAppendsNewKeysToTheirSection) {
  test::TempDir dir;
  std::string path = dir.WriteFile("a.ini", "; comment\n[A]\nx=1\n\n[B]\ny=2\n");
  IniFile ini(path);
  // The existing line is rewritten in place and takes the new key spelling X.
  ini.Write("a", "X", "10");
  // A new key goes after the section's last key, before the blank line.
  ini.Write("A", "z", "3");
  // A new section is appended at the end of the file.
  ini.Write("C", "w", "4");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(test::TempDir::ReadFile(path), "; comment\n[A]\nX=10\nz=3\n\n[B]\ny=2\n[C]\nw=4\n");
}

TEST(IniFile, DamagedFileKeepsEveryOtherLineWhenWritten) {
  test::TempDir dir;
  // Lines without a section or an equals sign, the unclosed bracket and a key with no name are
  // kept as they are but are never read as settings; because "[Option" is no section, Option has
  // no keys.
  const std::string damaged =
      "garbage \x01\x02 line\n[Option\nno equals here\n[app]\nstr1=abc\n=novalue\n";
  std::string path = dir.WriteFile("a.ini", damaged);
  IniFile ini(path);
  EXPECT_EQ(ini.Read("app", "str1"), "abc");
  EXPECT_EQ(ini.Read("Option", "language", "english"), "english");
  ini.Write("app", "str3", "XYZ");
  ASSERT_TRUE(ini.Save());
  // str3 is appended after the last line of [app], with every other byte unchanged.
  EXPECT_EQ(test::TempDir::ReadFile(path), damaged + "str3=XYZ\n");
}

TEST(IniFile, EraseKeyAndSavedFileIsPrivate) {
  test::TempDir dir;
  std::string path = dir.PathOf("a.ini");
  ASSERT_TRUE(WriteProfileString(path, "app", "str3", "secret"));
  IniFile ini(path);
  ini.EraseKey("APP", "STR3");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadProfileString(path, "app", "str3", "gone"), "gone");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Save leaves the file readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniFile, SaveIntoMissingFolderFails) {
  test::TempDir dir;
  // No folders are created; the helper returns false.
  EXPECT_FALSE(WriteProfileString(dir.PathOf("no/such/dir/a.ini"), "s", "k", "v"));
}

}  // namespace
}  // namespace vh::store
