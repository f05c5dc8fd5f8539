/*
 * Tests the history window's formatting: file sizes, event words, the date key for the picker, and
 * the query that each named event kind builds.
 */
#include "presentation/history_texts.h"

#include <gtest/gtest.h>

#include "presentation/event_kinds.h"

namespace vh::presentation {
namespace {

// Below 1024 the size is in bytes. Below 1048576 it is in KB: 1100 gives 1100/1024 = 1.074, shown
// as 1.07, with trailing zeros dropped. From 1048576 up it is in MB with two decimals, so
// 5,000,000,000/1048576 gives 4768.37. The separator argument replaces the decimal point.
TEST(SizeTextTest, BytesKilobytesWithoutTrailingZerosAndMegabytesWithTwoDecimals) {
  const struct {
    std::int64_t bytes;
    char separator;
    const char* text;
  } cases[] = {
      {0, '.', "0 Byte"},
      {1023, '.', "1023 Byte"},
      {1024, '.', "1 KB"},
      {1536, '.', "1.5 KB"},
      {2048, '.', "2 KB"},
      {1100, '.', "1.07 KB"},
      {1048575, '.', "1024 KB"},  // rounds up to the next unit's size, still in KB
      {1048576, '.', "1.00 MB"},
      {3LL * 1024 * 1024 * 1024, '.', "3072.00 MB"},
      {5LL * 1000 * 1000 * 1000, '.', "4768.37 MB"},
      {1536, ',', "1,5 KB"},
      {3LL * 1024 * 1024 * 1024, ',', "3072,00 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes, c.separator), c.text) << c.bytes;
}

// Only the single letters A, D, E and R are expanded. Any other stored word has its first letter
// capitalised, so X stays X and an empty word stays empty.
TEST(EventWordTest, TheFourCodesHaveWordsAndStoredWordsAreCapitalised) {
  EXPECT_EQ(EventWord("A"), "Add");
  EXPECT_EQ(EventWord("D"), "Delete");
  EXPECT_EQ(EventWord("E"), "Edit");
  EXPECT_EQ(EventWord("R"), "Restore");
  EXPECT_EQ(EventWord("X"), "X");
  EXPECT_EQ(EventWord("add"), "Add");
  EXPECT_EQ(EventWord("rename"), "Rename");
  EXPECT_EQ(EventWord("Download"), "Download");
  EXPECT_EQ(EventWord(""), "");
}

// The picker's day is listed to its end: the key is the next day, across months and years.
TEST(EventDateKeyTest, IsTheDayAfterTheChosenOne) {
  EXPECT_EQ(EventDateKey(2026, 12, 14), "2026-12-15");
  EXPECT_EQ(EventDateKey(2024, 2, 28), "2024-02-29");
  EXPECT_EQ(EventDateKey(2023, 2, 28), "2023-03-01");
  EXPECT_EQ(EventDateKey(2026, 12, 31), "2027-01-01");
}

TEST(EventKindsTest, EveryNamedKindListsItsTypeAndWord) {
  const struct {
    const char* name;
    const char* logtype;
    const char* act;
  } cases[] = {{"all", "", ""},         {"folder", "folder", ""},           {"folder-rename", "folder", "Rename"},
               {"file", "file", ""},     {"file-restore", "file", "Restore"}, {"file-download", "file", "Download"}};
  // EventQueryOf copies the before key and the limit unchanged and takes the type and word from
  // the kind; the kind named all sets neither.
  for (const auto& c : cases) {
    const EventKind* kind = EventKindNamed(c.name);
    ASSERT_NE(kind, nullptr) << c.name;
    const app::EventQuery query = EventQueryOf(*kind, "2026-12-15", 5);
    EXPECT_EQ(query.logtype, c.logtype) << c.name;
    EXPECT_EQ(query.act, c.act) << c.name;
    EXPECT_EQ(query.before, "2026-12-15");
    EXPECT_EQ(query.limit, 5);
  }
  EXPECT_EQ(EventKindNamed("Show Events For"), nullptr);
  EXPECT_EQ(EventKindNamed(""), nullptr);
  EXPECT_EQ(EventKindNamed("File add"), nullptr);  // captions are not names
}

}  // namespace
}  // namespace vh::presentation
