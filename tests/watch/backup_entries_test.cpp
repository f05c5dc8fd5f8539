/*
 * Tests the root-bounded file operations: renaming without overwriting, moving a folder into the
 * freedesktop trash under XDG_DATA_HOME, and the *Below helpers that make, open, read, digest,
 * delete and remove entries. The fixture plants a folder link inside the root that points outside
 * it. Each refused operation is checked to leave the outside tree and the root's own file
 * untouched, and each plain path below the root is checked to work.
 */
#include "watch/backup_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/digest.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vh::watch {
namespace {

namespace fs = std::filesystem;

TEST(RenameOnDiskTest, RenamesButNeverReplaces) {
  test::TempDir dir;
  const std::string root = dir.Path();
  const std::string old_file = dir.WriteFile("old.txt", "old");
  const std::string taken = dir.WriteFile("taken.txt", "taken");

  // An existing destination makes the rename fail and leaves both files with their own contents.
  EXPECT_FALSE(RenameOnDisk(root, old_file, taken));
  EXPECT_EQ(test::TempDir::ReadFile(old_file), "old");
  EXPECT_EQ(test::TempDir::ReadFile(taken), "taken");

  const std::string fresh = dir.PathOf("fresh.txt");
  EXPECT_TRUE(RenameOnDisk(root, old_file, fresh));
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_EQ(test::TempDir::ReadFile(fresh), "old");

  const std::string folder = dir.WriteFile("folder/inner.txt", "in");
  EXPECT_TRUE(RenameOnDisk(root, dir.PathOf("folder"), dir.PathOf("renamed")));
  EXPECT_EQ(test::TempDir::ReadFile(dir.PathOf("renamed/inner.txt")), "in");

  // A missing source returns false.
  EXPECT_FALSE(RenameOnDisk(root, dir.PathOf("missing"), dir.PathOf("other")));
}

TEST(RecycleFolderTest, MovesTheFolderIntoTheTrash) {
  test::TempDir dir;
  // XDG_DATA_HOME points into the temporary folder, so the trash is built there and not in the
  // user's data folder.
  const test::ScopedEnv data_home("XDG_DATA_HOME", dir.MakeDir("data"));
  dir.WriteFile("Work/Old/notes.txt", "notes");

  EXPECT_TRUE(RecycleFolder(dir.PathOf("Work"), dir.PathOf("Work/Old")));
  EXPECT_FALSE(fs::exists(dir.PathOf("Work/Old")));
  EXPECT_EQ(test::TempDir::ReadFile(dir.PathOf("data/Trash/files/Old/notes.txt")), "notes");
  const std::string info = test::TempDir::ReadFile(dir.PathOf("data/Trash/info/Old.trashinfo"));
  // The .trashinfo file records the folder's original absolute path.
  EXPECT_NE(info.find("Path=" + dir.PathOf("Work/Old")), std::string::npos) << info;

  // Recycling a folder that does not exist fails.
  EXPECT_FALSE(RecycleFolder(dir.PathOf("Work"), dir.PathOf("Work/Missing")));
}

// A backup folder whose "docs" is a link to a folder outside it, and a plain folder "mine".
class BackupEntriesTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.WriteFile("outside/secret.txt", "secret");
    dir.MakeDir("outside/empty");
    dir.WriteFile("root/mine/note.txt", "note");
    // root/docs links to outside, so every operation on a path through it must be refused.
    fs::create_directory_symlink(dir.PathOf("outside"), dir.PathOf("root/docs"));
  }
  std::string Root() const { return dir.PathOf("root"); }
  std::string InRoot(const std::string& relative) const { return dir.PathOf("root/" + relative); }

  test::TempDir dir;
};

TEST_F(BackupEntriesTest, NothingIsReachedThroughALinkOnTheWay) {
  const test::ScopedEnv data_home("XDG_DATA_HOME", dir.MakeDir("data"));
  struct Case {
    const char* step;
    std::function<bool()> run;
  };
  // Each case goes through root/docs. The checks after it confirm nothing outside changed, and
  // that mine/note.txt stayed put when the rename into docs was refused.
  const Case cases[] = {
      {"make folders", [&] { return MakeFoldersBelow(Root(), InRoot("docs/new/deeper")).Ok(); }},
      {"rename into", [&] { return RenameOnDisk(Root(), InRoot("mine/note.txt"), InRoot("docs/note.txt")); }},
      {"rename out of", [&] { return RenameOnDisk(Root(), InRoot("docs/secret.txt"), InRoot("mine/got.txt")); }},
      {"delete a file", [&] { return DeleteFileBelow(Root(), InRoot("docs/secret.txt")); }},
      {"remove a folder", [&] { return RemoveEmptyFolderBelow(Root(), InRoot("docs/empty")); }},
      {"recycle a folder", [&] { return RecycleFolder(Root(), InRoot("docs/empty")); }},
      {"open a folder", [&] { return OpenFolderBelow(Root(), InRoot("docs")).Ok(); }},
      {"read a file", [&] { return OpenFileBelow(Root(), InRoot("docs/secret.txt")).Ok(); }},
      {"digest a file",
       [&] { return ContentMD5Below(Root(), InRoot("docs/secret.txt")) != base::kEmptyContentMD5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(test::TempDir::ReadFile(dir.PathOf("outside/secret.txt")), "secret");
    EXPECT_TRUE(fs::is_directory(dir.PathOf("outside/empty")));
    EXPECT_FALSE(fs::exists(dir.PathOf("outside/new")));
    EXPECT_FALSE(fs::exists(dir.PathOf("outside/note.txt")));
    EXPECT_EQ(test::TempDir::ReadFile(InRoot("mine/note.txt")), "note");
  }
  // The refused recycle moved nothing into the trash.
  EXPECT_FALSE(fs::exists(dir.PathOf("data/Trash/files/empty")));
}

TEST_F(BackupEntriesTest, PlainEntriesBelowTheRootAreReached) {
  EXPECT_TRUE(MakeFoldersBelow(Root(), InRoot("mine/a/b")).Ok());
  EXPECT_TRUE(fs::is_directory(InRoot("mine/a/b")));
  EXPECT_EQ(ContentMD5Below(Root(), InRoot("mine/note.txt")), base::MD5Hex("note"));
  EXPECT_TRUE(RemoveEmptyFolderBelow(Root(), InRoot("mine/a/b")));
  EXPECT_FALSE(fs::exists(InRoot("mine/a/b")));
  EXPECT_TRUE(DeleteFileBelow(Root(), InRoot("mine/note.txt")));
  EXPECT_FALSE(fs::exists(InRoot("mine/note.txt")));
  // The link itself is an entry of the root: removing it leaves what it points at.
  EXPECT_TRUE(DeleteFileBelow(Root(), InRoot("docs")));
  EXPECT_EQ(test::TempDir::ReadFile(dir.PathOf("outside/secret.txt")), "secret");
}

TEST_F(BackupEntriesTest, PathsOutsideTheRootOrWithoutOneAreRefused) {
  EXPECT_EQ(OpenFileBelow(Root(), dir.PathOf("outside/secret.txt")).problem,
            platform::BeneathProblem::kNotBelow);
  // An empty root has no entries below it.
  EXPECT_EQ(OpenFileBelow("", dir.PathOf("outside/secret.txt")).problem,
            platform::BeneathProblem::kNotBelow);
  // A ".." that climbs above the root is refused even though the target exists.
  EXPECT_EQ(OpenFileBelow(Root(), InRoot("mine/../../outside/secret.txt")).problem,
            platform::BeneathProblem::kNotBelow);
  EXPECT_FALSE(DeleteFileBelow(Root(), Root()));  // the root is no entry below itself
  EXPECT_TRUE(fs::is_directory(Root()));
}

}  // namespace
}  // namespace vh::watch
