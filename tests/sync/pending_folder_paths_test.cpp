#include "sync/pending_folder_paths.h"

#include <gtest/gtest.h>

namespace vh::sync {
namespace {

TEST(PendingFolderPathsTest, CoversItsPathsAndWhatLiesBelowThemUntilRemoved) {
  PendingFolderPaths pending;
  pending.Add("T1", "/b/docs");
  pending.Add("T2", "/b/docs");  // a second task of the same path
  pending.Add("T3", "/b/other");
  struct Case {
    const char* path;
    bool covered;
  };
  const Case cases[] = {
      {"/b/docs", true}, {"/b/docs/sub/deep", true}, {"/b/docs2", false}, {"/b", false}, {"/b/other", true}};
  for (const Case& c : cases) EXPECT_EQ(pending.Covers(c.path), c.covered) << c.path;

  pending.Remove("T1", "/b/docs");
  pending.Remove("T9", "/b/docs");   // never added: changes nothing
  pending.Remove("T3", "/b/docs");   // another task's path: changes nothing
  EXPECT_TRUE(pending.Covers("/b/docs"));
  pending.Remove("T2", "/b/docs");
  EXPECT_FALSE(pending.Covers("/b/docs/sub"));
  EXPECT_TRUE(pending.Covers("/b/other"));
  pending.Clear();
  EXPECT_FALSE(pending.Covers("/b/other"));
}

}  // namespace
}  // namespace vh::sync
