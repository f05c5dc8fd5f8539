/*
 * Checks the trash helpers: percent-encoding of paths, and MoveToTrash, which moves an item into a
 * trash folder's files folder and writes a matching .trashinfo file under info. The TrashTest
 * fixture points XDG_DATA_HOME at a temporary folder, so HomeTrashDir is its data/Trash. The tests
 * cover the info file's content, numbered names on collision, never replacing an entry already in
 * files, writing nothing for a missing item, and refusing a trash on another file system.
 */
#include "platform/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// "YYYY-MM-DDThh:mm:ss\n"
bool IsDeletionDateLine(std::string_view line) {
  // Each 'd' position needs a digit and every other position the same character, so a valid line
  // is 20 characters including the newline.
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd\n";
  if (line.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool fits = kShape[i] == 'd' ? line[i] >= '0' && line[i] <= '9' : line[i] == kShape[i];
    if (!fits) return false;
  }
  return true;
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // The same fixed-width layout as the deletion date, without the newline, so the two compare as
  // strings in time order.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Letters, digits, "-", "_", ".", "~" and "/" pass through unchanged. Every other byte becomes "%"
// and two upper-case hex digits, so a space is %20, the two UTF-8 bytes of é are %C3%A9, and "%"
// itself is %25.
TEST(PercentEncodePathTest, KeepsOnlyUnreservedBytesAndSlashes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/home/ana/plain-name_1.0~", "/home/ana/plain-name_1.0~"},
      {"/home/ana/my report.txt", "/home/ana/my%20report.txt"},
      {"/home/ana/caf\xC3\xA9", "/home/ana/caf%C3%A9"},
      {"/a/100%#?&=+;,'\"", "/a/100%25%23%3F%26%3D%2B%3B%2C%27%22"},
      {"/a/\n\t", "/a/%0A%09"},
  };
  for (const auto& [path, encoded] : cases) EXPECT_EQ(PercentEncodePath(path), encoded);
}

class TrashTest : public testing::Test {
 protected:
  std::string InfoOf(const std::string& name) const {
    return TempDir::ReadFile(trash_ + "/info/" + name + ".trashinfo");
  }

  TempDir dir_;
  // Built after dir_ from its path, and destroyed before dir_ is removed.
  test::ScopedEnv data_home_{"XDG_DATA_HOME", dir_.PathOf("data")};
  std::string trash_ = dir_.PathOf("data/Trash");
};

TEST_F(TrashTest, MovesAFileIntoTheHomeTrashWithItsInfo) {
  const std::string original = dir_.WriteFile("src/my report \xC3\xA9.txt", "content");
  ASSERT_EQ(HomeTrashDir(), trash_);
  const std::string before = LocalTimeText();
  ASSERT_TRUE(MoveToTrash(original));
  const std::string after = LocalTimeText();

  EXPECT_FALSE(fs::exists(original));
  const std::string trashed = trash_ + "/files/my report \xC3\xA9.txt";
  EXPECT_EQ(TempDir::ReadFile(trashed), "content");
  const std::string info = InfoOf("my report \xC3\xA9.txt");
  const std::string head =
      "[Trash Info]\nPath=" + dir_.Path() + "/src/my%20report%20%C3%A9.txt\nDeletionDate=";
  ASSERT_TRUE(info.starts_with(head)) << info;
  const std::string date = info.substr(head.size());
  EXPECT_TRUE(IsDeletionDateLine(date)) << date;
  // The recorded date must lie between the times taken before and after the move, comparing only
  // its first 19 characters.
  EXPECT_LE(before, date.substr(0, 19));
  EXPECT_GE(after, date.substr(0, 19));
}

// A second a.txt becomes a.txt.2 and a third a.txt.3. A folder passed with a trailing slash is
// named by its last component and moved whole.
TEST_F(TrashTest, CollisionsGetNumberedNames) {
  const std::string a = dir_.WriteFile("one/a.txt", "1");
  const std::string b = dir_.WriteFile("two/a.txt", "2");
  const std::string c = dir_.MakeDir("three/a.txt");
  dir_.WriteFile("three/a.txt/inner", "3");
  ASSERT_TRUE(MoveToTrash(a));
  ASSERT_TRUE(MoveToTrash(b));
  ASSERT_TRUE(MoveToTrash(c + "/"));

  EXPECT_EQ(TempDir::ReadFile(trash_ + "/files/a.txt"), "1");
  EXPECT_EQ(TempDir::ReadFile(trash_ + "/files/a.txt.2"), "2");
  EXPECT_EQ(TempDir::ReadFile(trash_ + "/files/a.txt.3/inner"), "3");
  EXPECT_NE(InfoOf("a.txt").find("Path=" + a + "\n"), std::string::npos);
  EXPECT_NE(InfoOf("a.txt.2").find("Path=" + b + "\n"), std::string::npos);
  EXPECT_NE(InfoOf("a.txt.3").find("Path=" + c + "\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(c));
}

// A name already taken in files counts as taken even without an info file. So b.txt keeps its
// stray content, the new item goes to b.txt.2, and only b.txt.2.trashinfo is written.
TEST_F(TrashTest, AStrayEntryInFilesIsNeverReplaced) {
  dir_.WriteFile("data/Trash/files/b.txt", "stray");
  const std::string b = dir_.WriteFile("src/b.txt", "mine");
  ASSERT_TRUE(MoveToTrash(b, trash_));
  EXPECT_EQ(TempDir::ReadFile(trash_ + "/files/b.txt"), "stray");
  EXPECT_EQ(TempDir::ReadFile(trash_ + "/files/b.txt.2"), "mine");
  EXPECT_FALSE(fs::exists(trash_ + "/info/b.txt.trashinfo"));
  EXPECT_TRUE(fs::exists(trash_ + "/info/b.txt.2.trashinfo"));
}

TEST_F(TrashTest, AMissingItemWritesNothing) {
  EXPECT_FALSE(MoveToTrash(dir_.PathOf("src/none.txt")));
  EXPECT_FALSE(MoveToTrash("/"));
  // The info folder may not exist at all, and if it does it must hold no entries.
  EXPECT_TRUE(!fs::exists(trash_ + "/info") || fs::is_empty(trash_ + "/info"));
}

TEST_F(TrashTest, ATrashOnAnotherFileSystemIsRefusedWithoutCopying) {
  TempDir shm_parent;  // only for its unique name
  const std::string other = "/dev/shm/" + fs::path(shm_parent.Path()).filename().string();
  struct stat here {};
  struct stat there {};
  fs::create_directories(other);
  // The test needs /dev/shm on another device than the temporary folder. A failed stat or a
  // matching st_dev means there is no second file system, so the test cleans up and skips.
  if (stat(dir_.Path().c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev) {
    fs::remove_all(other);
    GTEST_SKIP() << "no second file system to test with";
  }
  const std::string file = dir_.WriteFile("src/c.txt", "stays");
  // The move is refused rather than copied across devices, so the file stays put. Both trash
  // sub-folders must then exist and be empty.
  EXPECT_FALSE(MoveToTrash(file, other + "/Trash"));
  EXPECT_EQ(TempDir::ReadFile(file), "stays");
  EXPECT_TRUE(fs::is_empty(other + "/Trash/info"));
  EXPECT_TRUE(fs::is_empty(other + "/Trash/files"));
  fs::remove_all(other);
}

}  // namespace
}  // namespace vh::platform
