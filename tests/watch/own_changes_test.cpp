/*
 * Checks OwnChanges, which marks paths as the program's own changes through the guard that Mark
 * returns. IsOwn covers a marked path and everything below it, unless the mark was made with
 * Reach::kItselfOnly. A mark lasts while any guard for its path is alive, and then for the grace
 * given to the constructor. Claim accepts one report of a marked path itself and then drops that
 * mark.
 */
#include "watch/own_changes.h"

#include <gtest/gtest.h>

#include <thread>

namespace vh::watch {
namespace {

// Coverage stops at a path separator. "report.txt2" and "photos2" share a text prefix with a mark
// but are not covered. The parent "/home/a/Backup" and a sibling file are not covered either.
TEST(OwnChangesTest, CoversMarkedPathsAndWhatIsBelowThemOnly) {
  OwnChanges own(std::chrono::hours(1));
  auto guard = own.Mark({"/home/a/Backup/report.txt", "/home/a/Backup/photos"});
  struct Case {
    const char* path;
    bool own;
  } cases[] = {
      {"/home/a/Backup/report.txt", true},   {"/home/a/Backup/photos", true},
      {"/home/a/Backup/photos/2026/x.jpg", true}, {"/home/a/Backup/report.txt2", false},
      {"/home/a/Backup/photos2", false},     {"/home/a/Backup", false},
      {"/home/a/Backup/other.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(own.IsOwn(c.path), c.own) << c.path;
}

TEST(OwnChangesTest, AFolderMarkedItselfOnlyLeavesWhatIsBelowIt) {
  OwnChanges own(std::chrono::hours(1));
  auto made = own.Mark({"/b/made", "/b/made/sub"}, OwnChanges::Reach::kItselfOnly);
  auto filled = own.Mark({"/b/filled"});
  EXPECT_TRUE(own.IsOwn("/b/made"));
  EXPECT_TRUE(own.IsOwn("/b/made/sub"));
  EXPECT_FALSE(own.IsOwn("/b/made/moved in.txt"));
  EXPECT_FALSE(own.IsOwn("/b/made/sub/moved in.txt"));
  EXPECT_TRUE(own.IsOwn("/b/filled/downloaded.txt"));
}

// The grace here is 200 ms. The first 300 ms sleep happens while the outer guard is still alive,
// so the inner guard's end has not started the grace. The last sleep outlasts the grace that began
// when the outer guard ended.
TEST(OwnChangesTest, AMarkOutlivesItsGuardByTheGraceOnly) {
  OwnChanges own(std::chrono::milliseconds(200));
  {
    auto first = own.Mark({"/b/f"});
    {
      auto second = own.Mark({"/b/f"});
    }
    // Another guard of the same path is still active.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(own.IsOwn("/b/f"));
  }
  EXPECT_TRUE(own.IsOwn("/b/f"));  // within the grace
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(own.IsOwn("/b/f"));
}

TEST(OwnChangesTest, TheFirstReportOfAMarkedPathUsesItsMarkUp) {
  OwnChanges own(std::chrono::hours(1));
  auto guard = own.Mark({"/b/made", "/b/gone.txt"});
  EXPECT_TRUE(own.Claim("/b/made/inside.txt"));  // below a mark: covered, the mark stays
  EXPECT_TRUE(own.Claim("/b/made"));
  EXPECT_FALSE(own.Claim("/b/made"));            // the user's next change of it
  EXPECT_FALSE(own.IsOwn("/b/made/inside.txt"));
  EXPECT_TRUE(own.IsOwn("/b/gone.txt"));
}

}  // namespace
}  // namespace vh::watch
