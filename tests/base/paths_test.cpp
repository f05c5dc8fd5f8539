/*
 * Tests the path helpers of base/paths.h on '/'-separated text: splitting at the last slash,
 * containment and relative paths under a folder, joining, GUID and temporary names, entry names
 * that stay inside their folder, and UTF-8 validation. Each test is a case table, so edge inputs
 * such as empty strings, trailing slashes and siblings sharing a folder's prefix sit beside
 * ordinary paths.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <set>
#include <optional>
#include <string>
#include <vector>

namespace vh::base {
namespace {

// dir keeps the trailing slash while the parent drops it, so '/top' has parent '' and not '/'. A
// path with no slash gives found false and empty parts, so even NameOf of a bare 'report.doc' is
// empty.
TEST(SplitPathTest, SplitsAtTheLastSlash) {
  struct Case {
    std::string path;
    bool found;
    std::string dir, name, parent;
  };
  const Case cases[] = {
      {"/home/ann/Work/report.doc", true, "/home/ann/Work/", "report.doc", "/home/ann/Work"},
      {"/home/ann/Work", true, "/home/ann/", "Work", "/home/ann"},
      {"/top", true, "/", "top", ""},
      {"report.doc", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto split = SplitPath(c.path);
    EXPECT_EQ(split.found, c.found);
    EXPECT_EQ(split.dir, c.dir);
    EXPECT_EQ(split.name, c.name);
    EXPECT_EQ(NameOf(c.path), c.name);
    EXPECT_EQ(ParentOf(c.path), c.parent);
  }
}

// Below means strictly inside: the folder itself, the folder with a trailing slash, the prefix
// sibling docs2 and an empty folder all give false, which a plain string-prefix test would get
// wrong.
TEST(IsBelowTest, OnlyPathsInsideTheFolderAreBelowIt) {
  struct Case {
    const char* path;
    const char* folder;
    bool below;
  };
  const Case cases[] = {
      {"/b/docs/a.txt", "/b/docs", true},
      {"/b/docs/x/y", "/b/docs", true},
      {"/b/docs", "/b/docs", false},
      {"/b/docs2/a.txt", "/b/docs", false},  // a sibling sharing the prefix
      {"/b/docs/", "/b/docs", false},
      {"/b", "/b/docs", false},
      {"/b/docs/a.txt", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBelow(c.path, c.folder), c.below) << c.path << " " << c.folder;
}

// A slash is added only when the folder does not end in one, and an empty folder gives the name
// alone.
TEST(JoinPathTest, AddsExactlyOneSlash) {
  EXPECT_EQ(JoinPath("/home/ann", "a.txt"), "/home/ann/a.txt");
  EXPECT_EQ(JoinPath("/home/ann/", "a.txt"), "/home/ann/a.txt");
  EXPECT_EQ(JoinPath("", "a.txt"), "a.txt");
}

// Expects 32 uppercase hex digits with no dashes, digit 12 the version 4, and digit 16 one of 8,
// 9, A or B for the variant bits; 200 calls must give 200 distinct values.
TEST(NewGuidTextTest, IsAVersion4GuidInUpperCaseHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string guid = NewGuidText();
    ASSERT_EQ(guid.size(), 32u);
    for (const char c : guid) {
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << guid;
    }
    EXPECT_EQ(guid[12], '4') << guid;
    EXPECT_NE(std::string("89AB").find(guid[16]), std::string::npos) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

// Names from TemporaryNameIn, with or without a second argument, are recognised. Each reject lacks
// one part: the '~', the '-', 32 uppercase hex digits, or the '.tmp' suffix.
TEST(IsOwnTemporaryNameTest, KnowsOnlyTheNamesTheClientMakes) {
  EXPECT_TRUE(IsOwnTemporaryName(NameOf(TemporaryNameIn("/w"))));
  EXPECT_TRUE(IsOwnTemporaryName(NameOf(TemporaryNameIn("/w", "download"))));
  for (const char* name : {"~vh-.tmp", "~vh-mine.tmp", "~vh-0123456789abcdef0123456789ABCDEF.tmp",
                           "vh-0123456789ABCDEF0123456789ABCDEF.tmp", "~vh-0123456789ABCDEF0123456789ABCDEF",
                           "~vh0123456789ABCDEF0123456789ABCDEF.tmp", "report.tmp"})
    EXPECT_FALSE(IsOwnTemporaryName(name)) << name;
}

// A name is safe only as one component that stays in its folder: empty, '.', '..', any '/' and an
// embedded NUL are refused. Leading dots and '...' count as ordinary names.
TEST(IsSafeEntryNameTest, RefusesNamesThatLeaveTheirFolder) {
  struct Case {
    std::string name;
    bool safe;
  };
  const Case cases[] = {
      {"report.doc", true},     {".hidden", true},          {"...", true},
      {"O'Brien", true},        {"", false},                {".", false},
      {"..", false},            {"../etc/passwd", false},   {"a/b", false},
      {"/abs", false},          {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;
  }
}

// names receives the safe components read before the first bad one, so 'a//b' leaves {"a"} and
// 'a/b/' leaves {"a","b"}, both with false; only the return value says the whole path was safe.
TEST(SplitIntoEntryNamesTest, SplitsOnlyPathsMadeOfSafeNames) {
  struct Case {
    std::string relative;
    bool safe;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"a", true, {"a"}},
      {"Fotos été/2024/img.jpg", true, {"Fotos été", "2024", "img.jpg"}},
      {"", false, {}},
      {"a//b", false, {"a"}},
      {"a/../b", false, {"a"}},
      {"./a", false, {}},
      {"/etc/passwd", false, {}},
      {"a/b/", false, {"a", "b"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    EXPECT_EQ(SplitIntoEntryNames(c.relative, names), c.safe) << c.relative;
    EXPECT_EQ(names, c.names) << c.relative;
  }
}

// The folder's trailing slash is optional, and the folder itself gives an empty path. A trailing
// slash on the path, a prefix sibling, a parent or an empty folder gives nothing, while '/'
// accepts every absolute path.
TEST(RelativeToTest, GivesThePathBelowTheFolderOrNothing) {
  struct Case {
    std::string folder, path;
    std::optional<std::string> relative;
  };
  const Case cases[] = {
      {"/home/ann/Work", "/home/ann/Work/a/b.txt", "a/b.txt"},
      {"/home/ann/Work/", "/home/ann/Work/a", "a"},
      {"/home/ann/Work", "/home/ann/Work", ""},
      {"/", "/etc/passwd", "etc/passwd"},
      {"/home/ann/Work", "/home/ann/Workshop/a", std::nullopt},
      {"/home/ann/Work", "/home/ann", std::nullopt},
      {"/home/ann/Work", "/home/ann/Work/", std::nullopt},
      {"", "/home/ann/Work/a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RelativeTo(c.folder, c.path), c.relative) << c.folder << " " << c.path;
}

// Only well-formed UTF-8 passes: truncated sequences, overlong forms, encoded surrogates, code
// points past U+10FFFF and stray continuation bytes are refused.
TEST(IsValidUtf8Test, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain.txt", true},
      {"Gr\xC3\xBC\xC3\x9F" "e", true},              // Grüße
      {"\xE6\x96\x87\xE4\xBB\xB6", true},             // 文件
      {"\xF0\x9F\x98\x80", true},                     // U+1F600
      {"bad\xFF.txt", false},
      {"\xC3", false},                                // cut short
      {"\xE6\x96", false},                            // cut short
      {"\xC0\xAF", false},                            // overlong "/"
      {"\xED\xA0\x80", false},                        // surrogate
      {"\xF4\x90\x80\x80", false},                    // past U+10FFFF
      {"\x80", false},                                // stray continuation
  };
  for (const auto& c : cases) {
    // PrintToString shows invalid bytes as escapes, so a failure message stays readable.
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace vh::base
