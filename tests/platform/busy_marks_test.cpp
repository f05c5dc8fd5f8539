/*
 * Tests PathMutexName and BusyMarks, which publish one empty file per busy path in a folder, named
 * after a digest of the path. PathMutexName is checked against the shell's base64 and md5sum
 * applied to a hand-made Windows-1252 rendering of the path. BusyMark handles count references:
 * the file appears with the first handle for a path and goes with the last. The notifier records
 * the path at each of those two moments. Paths whose renderings collide share one file but keep
 * separate marks.
 */
#include "platform/busy_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

namespace fs = std::filesystem;

// MD5 of the Base64 text of `ansi_bytes`, computed by coreutils, independently of our code.
std::string ShellMarkName(const test::TempDir& dir, std::string_view ansi_bytes) {
  // Writing the bytes to a file keeps them off the shell command line, where they would need
  // escaping; only the temporary path is quoted.
  const std::string file = dir.WriteFile("ansi-bytes", ansi_bytes);
  const std::string command = "base64 -w0 '" + file + "' | md5sum";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  // md5sum prints 32 hex digits followed by a file name, so reading exactly 32 bytes keeps only
  // the digest. A failed command yields fewer bytes, which the size check then catches.
  char digest[33] = {};
  const std::size_t read = std::fread(digest, 1, 32, pipe);
  pclose(pipe);
  return std::string(digest, read);
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(PathMutexNameTest, IsTheMD5OfTheBase64OfTheAnsiBytes) {
  test::TempDir dir;
  struct Case {
    std::string_view path_utf8;
    std::string_view ansi_bytes;  // written by hand from the Windows-1252 table
  };
  // The empty path must still give a full 32-digit name.
  const Case cases[] = {
      {"/home/ana/report.txt", "/home/ana/report.txt"},
      {"/home/ana/caf\xC3\xA9 \xE6\x97\xA5.txt", "/home/ana/caf\xE9 ?.txt"},  // é fits, 日 not
      {"/srv/\xE2\x82\xAC \xC5\x93uvre", "/srv/\x80 \x9Cuvre"},               // € and œ
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path_utf8);
    const std::string name = PathMutexName(c.path_utf8);
    EXPECT_EQ(name, ShellMarkName(dir, c.ansi_bytes));
    EXPECT_EQ(name.size(), 32u);
  }
  // Fixed once by hand: printf '%s' '/home/ana/report.txt' | base64 -w0 | md5sum
  EXPECT_EQ(PathMutexName("/home/ana/report.txt"), "bc319f2c3576a4caffb02207e4c4f7ef");
}

class BusyMarksTest : public testing::Test {
 protected:
  test::TempDir dir_;
  std::string folder_ = dir_.PathOf("busy");
  RecordingShellNotifier notifier_;
};

TEST_F(BusyMarksTest, StartsWithAnEmptyFolder) {
  // Leftovers, a stray file and a nested folder alike, must be cleared when BusyMarks is
  // constructed.
  dir_.WriteFile("busy/0123456789abcdef0123456789abcdef", "");
  dir_.MakeDir("busy/leftover/inner");
  BusyMarks marks(notifier_, folder_);
  EXPECT_TRUE(FolderNames(folder_).empty());
  EXPECT_EQ(marks.Folder(), folder_);
}

TEST_F(BusyMarksTest, AMarkLivesWhileAnyReferenceDoes) {
  BusyMarks marks(notifier_, folder_);
  const std::string path = "/home/ana/Vanehold/notes.txt";
  const std::string name = PathMutexName(path);

  std::optional<BusyMark> first = marks.CreateIfAbsent(path);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->Held());
  EXPECT_EQ(first->Path(), path);
  EXPECT_FALSE(marks.CreateIfAbsent(path).has_value());  // already queued
  EXPECT_TRUE(marks.Exists(path));
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{name});

  // Create always hands out a new reference, whereas CreateIfAbsent returns nothing while the path
  // is marked.
  BusyMark second = marks.Create(path);
  first.reset();
  EXPECT_TRUE(marks.Exists(path));
  EXPECT_TRUE(fs::exists(folder_ + "/" + name));
  // Still one notification: adding the second reference and dropping the first did not change
  // whether the path is busy.
  EXPECT_EQ(notifier_.Paths(), std::vector<std::string>{path});

  second.Reset();
  EXPECT_FALSE(second.Held());
  EXPECT_FALSE(marks.Exists(path));
  EXPECT_TRUE(FolderNames(folder_).empty());
  EXPECT_EQ(notifier_.Paths(), (std::vector<std::string>{path, path}));

  EXPECT_TRUE(marks.CreateIfAbsent(path).has_value());  // free again
}

TEST_F(BusyMarksTest, MovingAHandleKeepsTheReferenceAndAssigningDropsTheOld) {
  BusyMarks marks(notifier_, folder_);
  BusyMark a = marks.Create("/a");
  BusyMark moved = std::move(a);
  EXPECT_FALSE(a.Held());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  EXPECT_TRUE(marks.Exists("/a"));

  // Assigning over a handle releases the reference it held, so /a disappears and is notified a
  // second time.
  moved = marks.Create("/b");
  EXPECT_FALSE(marks.Exists("/a"));
  EXPECT_TRUE(marks.Exists("/b"));
  EXPECT_EQ(notifier_.Paths(), (std::vector<std::string>{"/a", "/b", "/a"}));
}

// 日 and 本 are both "?" in Windows-1252: one published name, two marks.
TEST_F(BusyMarksTest, PathsThatShareAPublishedNameHaveMarksOfTheirOwn) {
  BusyMarks marks(notifier_, folder_);
  const std::string japanese = "/d/\xE6\x97\xA5";
  const std::string chinese = "/d/\xE6\x9C\xAC";
  // Both paths render to the same published name, and the ASSERT confirms this before the rest
  // relies on it.
  ASSERT_EQ(PathMutexName(japanese), PathMutexName(chinese));
  const std::string published = PathMutexName(japanese);

  std::optional<BusyMark> first = marks.CreateIfAbsent(japanese);
  ASSERT_TRUE(first.has_value());
  std::optional<BusyMark> second = marks.CreateIfAbsent(chinese);
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(marks.CreateIfAbsent(chinese).has_value());
  // Marks are kept by the real path, so the shared rendered name is not itself a marked path.
  EXPECT_FALSE(marks.Exists("/d/?"));
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{published});

  // The published file stays while either mark lives, whichever goes first.
  first.reset();
  EXPECT_FALSE(marks.Exists(japanese));
  EXPECT_TRUE(marks.Exists(chinese));
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{published});
  first = marks.CreateIfAbsent(japanese);
  ASSERT_TRUE(first.has_value());
  second.reset();
  EXPECT_EQ(FolderNames(folder_), std::vector<std::string>{published});
  first.reset();
  EXPECT_TRUE(FolderNames(folder_).empty());
  // One entry for each time a path's mark appears or disappears, even while the shared file stays
  // in place.
  EXPECT_EQ(notifier_.Paths(),
            (std::vector<std::string>{japanese, chinese, japanese, japanese, chinese, japanese}));
}

TEST_F(BusyMarksTest, ConcurrentReferencesBalanceOut) {
  BusyMarks marks(notifier_, folder_);
  {
    std::vector<std::jthread> threads;
    // Four threads each take and drop 500 pairs of handles; the enclosing block joins them before
    // anything is checked.
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&marks, t] {
        for (int i = 0; i < 500; ++i) {
          BusyMark shared = marks.Create("/shared");
          BusyMark own = marks.Create("/own/" + std::to_string(t));
        }
      });
    }
  }
  EXPECT_FALSE(marks.Exists("/shared"));
  EXPECT_TRUE(FolderNames(folder_).empty());
  const std::vector<std::string> paths = notifier_.Paths();
  // Every appearance was followed by a disappearance.
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/shared") % 2, 0);
  for (int t = 0; t < 4; ++t) {
    // Each private path is made and dropped 500 times, one appearance and one disappearance each,
    // giving 1000 entries.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/own/" + std::to_string(t)), 1000);
  }
}

}  // namespace
}  // namespace vh::platform
