/*
 * Table-driven checks of the entry classification helpers. They cover which names are ignored, how
 * an attribute word maps to a kind, how that word is built from a real entry's type and mode, and
 * how file sizes are reported. Each case table runs in a loop and streams its inputs into the
 * failure message, so one bad row does not hide the others.
 */
#include "watch/entry_kinds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace vh::watch {
namespace {

// Whole names match without regard to case, as with "Thumbs.DB" and "Desktop.ini", but
// "thumbs.db.bak" and "my desktop.ini" do not. An extension must end the name exactly:
// "report.tmpx" and "report.tmp.txt" are kept. A tilde counts only at the start, as in
// "~$draft.doc", not "a~b.txt". The empty name is not ignored.
TEST(IsIgnoredNameTest, MatchesWholeNamesExtensionsAndTilde) {
  struct Case {
    std::string name;
    bool ignored;
  };
  const Case cases[] = {
      {"Thumbs.DB", true},       {"REPORT.TMP", true},      {"report.tmp.txt", false},
      {"~$draft.doc", true},     {"desktop.ini", true},     {"Desktop.ini", true},
      {"CbKnowledge.Sync", true}, {"db.LDB", true},          {"x.ac$", true},
      {".tmp", true},            {"report.doc", false},     {"tmp", false},
      {"thumbs.db.bak", false},  {"a~b.txt", false},        {"", false},
      {"report.tmpx", false},    {"my desktop.ini", false},
  };
  for (const auto& c : cases) {
    // The name is quoted so that a failing empty name still shows up in the message.
    EXPECT_EQ(IsIgnoredName(c.name), c.ignored) << '"' << c.name << '"';
  }
}

// Kinds come from exact values, not bit tests: 16, 19 and 24626 are folders while 24 is not, and
// 33 is a file while 8225 is not. "." and ".." give kKindNone whatever the attribute word.
TEST(GetEntryKindTest, UsesTheExactValueTables) {
  struct Case {
    std::string name;
    std::uint32_t attributes;
    EntryKind kind;
  };
  const Case cases[] = {
      {"a", 16, kKindFolder},   {"a", 19, kKindFolder},    {"a", 24626, kKindFolder},
      {"a", 32, kKindFile},     {"a", 33, kKindFile},      {"a", 128, kKindFile},
      {"a", 24577, kKindFile},  {"a", 8225, kKindOther},   {"a", 0, kKindOther},
      {"a", 24, kKindOther},    {"a", 64, kKindOther},     {"a", 1024, kKindOther},
      {"a", 1056, kKindOther},  {".", 16, kKindNone},      {"..", 16, kKindNone},
      {"..", 32, kKindNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetEntryKind(c.name, c.attributes), c.kind) << c.name << " " << c.attributes;
  }
}

// The word is derived from stat. A folder gives 16, a leading dot adds 2 (18), and read-only mode
// adds 1 (17, 33). A link to a file or to a folder gives 1024 and kind Other, so links are not
// followed. A fifo gives 64.
TEST(AttributesOfTest, SynthesisesTheWordFromTheEntryType) {
  test::TempDir dir;
  const std::string folder = dir.MakeDir("folder");
  const std::string hidden_folder = dir.MakeDir(".config");
  const std::string file = dir.WriteFile("file.txt", "x");
  const std::string dot_file = dir.WriteFile(".profile", "x");
  const std::string read_only = dir.WriteFile("locked.txt", "x");
  // Mode 0444 clears every write bit, so the file must come out as 33 rather than 32.
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  const std::string read_only_dir = dir.MakeDir("frozen");
  ASSERT_EQ(chmod(read_only_dir.c_str(), 0555), 0);
  const std::string link = dir.PathOf("link");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  const std::string dir_link = dir.PathOf("dirlink");
  ASSERT_EQ(symlink(folder.c_str(), dir_link.c_str()), 0);
  const std::string fifo = dir.PathOf("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);

  struct Case {
    std::string path;
    std::uint32_t attributes;
    EntryKind kind;
  };
  const Case cases[] = {
      {folder, 16, kKindFolder},        {hidden_folder, 18, kKindFolder},
      {read_only_dir, 17, kKindFolder}, {file, 32, kKindFile},
      {dot_file, 34, kKindFile},        {read_only, 33, kKindFile},
      {link, 1024, kKindOther},         {dir_link, 1024, kKindOther},
      {fifo, 64, kKindOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto attributes = AttributesOf(c.path);
    ASSERT_TRUE(attributes.has_value());
    EXPECT_EQ(*attributes, c.attributes);
    // GetPathKind must agree with the kind the expected word implies.
    EXPECT_EQ(GetPathKind(c.path), c.kind);
  }
  // Gives the read-only folder its write bits back so it can be removed after the test.
  ASSERT_EQ(chmod(read_only_dir.c_str(), 0755), 0);
}

// A missing path has no attribute word and is Other, not None. Dot names are None from their name
// alone.
TEST(GetPathKindTest, MissingIsOtherAndDotNamesAreNone) {
  test::TempDir dir;
  EXPECT_FALSE(AttributesOf(dir.PathOf("missing")).has_value());
  EXPECT_EQ(GetPathKind(dir.PathOf("missing")), kKindOther);
  EXPECT_EQ(GetPathKind(dir.PathOf(".")), kKindNone);
  EXPECT_EQ(GetPathKind(dir.PathOf("..")), kKindNone);
}

// A missing file reports -1, and a folder reports 0 rather than failing.
TEST(GetFileSize64Test, ReportsTheSizeOrMinusOne) {
  test::TempDir dir;
  EXPECT_EQ(GetFileSize64(dir.WriteFile("five.bin", "12345")), 5);
  EXPECT_EQ(GetFileSize64(dir.WriteFile("empty.bin", "")), 0);
  EXPECT_EQ(GetFileSize64(dir.PathOf("missing.bin")), -1);
  EXPECT_EQ(GetFileSize64(dir.MakeDir("sub")), 0);
}

}  // namespace
}  // namespace vh::watch
