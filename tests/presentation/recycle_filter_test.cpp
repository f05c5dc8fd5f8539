/*
 * Tests the recycle bin's file filter: the extension list of each category, the extension check by
 * category number, and the filter that applies a category and then an include text.
 */
#include "presentation/recycle_filter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vh::presentation {
namespace {

// Category numbers as CheckFileExtended takes them. They equal the enum's values, which the cast
// in the first test relies on.
constexpr int kDocs = 0, kPics = 1, kMusic = 2, kVideo = 3;

TEST(RecycleFilterTest, EachCategoryHoldsItsExtensionsAndNoOther) {
  struct Case {
    FileCategory category;
    const char* caption;
    std::size_t count;
    std::set<std::string> samples;  // some that must be there
  } cases[] = {
      {FileCategory::kDocuments, "Documents", 10, {".doc", ".rft", ".txt", ".wri"}},
      {FileCategory::kPictures, "Pictures and Photos", 28, {".jpg", ".jfif", ".tiif", ".x3f", ".wbmp"}},
      {FileCategory::kMusic, "Music", 21, {".aa", ".mp3pro", ".mp+", ".mp4", ".wma"}},
      {FileCategory::kVideo, "Video and Movies", 36, {".3gp2", ".mp4", ".rmvb", ".wm", ".ts"}},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(CategoryCaption(c.category), c.caption);
    const auto listed = CategoryExtensions(c.category);
    // Comparing the list's size with the set's size shows that no extension is listed twice. Every
    // listed extension must then be accepted on a name built from it.
    const std::set<std::string> unique(listed.begin(), listed.end());
    EXPECT_EQ(listed.size(), c.count) << c.caption;
    EXPECT_EQ(unique.size(), c.count) << c.caption << ": no extension twice";
    for (const std::string& sample : c.samples) EXPECT_EQ(unique.count(sample), 1u) << c.caption << " " << sample;
    for (const std::string& extension : unique)
      EXPECT_TRUE(CheckFileExtended(static_cast<int>(c.category), "file" + extension)) << extension;
  }
}

// Only the part after the last dot counts, and case is ignored. So song.mp3.txt is a document and
// archive.tar.gz is not. A name with no dot, or ending in a dot, has no extension, while .txt as a
// whole name counts. Numbers outside 0 to 3 are refused, and mp4 belongs to both music and video.
// The documents list holds .rft, so .RTF is refused.
TEST(RecycleFilterTest, CheckFileExtendedReadsTheLastExtensionWithoutRegardToCase) {
  struct Case {
    const char* name;
    int type;
    bool accepted;
  } cases[] = {
      {"notes.rft", kDocs, true},       {"report.RTF", kDocs, false},     {"REPORT.TXT", kDocs, true},
      {"scan.tiif", kPics, true},       {"scan.TIFF", kPics, false},      {"photo.JPeG", kPics, true},
      {"clip.mp4", kMusic, true},       {"clip.mp4", kVideo, true},       {"clip.mp4", kDocs, false},
      {"song.mp3.txt", kMusic, false},  {"song.mp3.txt", kDocs, true},    {"archive.tar.gz", kDocs, false},
      {"README", kDocs, false},         {"README", kVideo, false},        {".txt", kDocs, true},
      {"notes.txt", 4, false},          {"notes.txt", -1, false},         {"trailing.", kDocs, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckFileExtended(c.type, c.name), c.accepted) << c.name << " in " << c.type;
}

// The include text is trimmed and matched case-insensitively as a plain substring. A lone star or
// blank text passes everything, but any other star or dot is literal, so *.doc only matches a name
// that contains it. A name whose extension is outside the chosen category is refused whatever the
// text.
TEST(RecycleFilterTest, TheFilterAsksForTheCategoryThenForTheIncludeText) {
  using C = FileCategory;
  struct Case {
    std::optional<FileCategory> category;
    const char* include;
    const char* name;
    bool listed;
  } cases[] = {
      {std::nullopt, "*", "anything.bin", true},
      {std::nullopt, "", "README", true},
      {std::nullopt, "  *  ", "README", true},
      {std::nullopt, "   ", "README", true},
      {C::kDocuments, "report", "Quarterly REPORT.doc", true},
      {C::kDocuments, "REPORT", "quarterly report.txt", true},
      {C::kDocuments, "report", "quarterly report.png", false},
      {C::kDocuments, "report", "minutes.doc", false},
      {C::kDocuments, " report ", "my report.doc", true},
      {std::nullopt, "*.doc", "letter.doc", false},
      {std::nullopt, "*.doc", "copy of *.doc", true},
      {std::nullopt, "a.c", "abc", false},
      {std::nullopt, "**", "letter.doc", false},
      {C::kMusic, "*", "clip.mp4", true},
      {C::kVideo, "*", "clip.mp4", true},
      {C::kMusic, "*", "README", false},
      {C::kPictures, "", "scan.tiif", true},
  };
  for (const Case& c : cases) {
    const RecycleFilter filter{c.category, c.include};
    EXPECT_EQ(PassesFilter(filter, c.name), c.listed)
        << (c.category ? CategoryCaption(*c.category) : "All files") << " \"" << c.include << "\" " << c.name;
  }
  EXPECT_TRUE(PassesFilter(RecycleFilter{}, "no extension at all")) << "all files, \"*\" at start";
}

}  // namespace
}  // namespace vh::presentation
