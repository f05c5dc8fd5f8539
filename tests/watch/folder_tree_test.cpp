#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "tests/support/temp_dir.h"
#include "watch/file_ops.h"

namespace vh::watch {
namespace {

namespace fs = std::filesystem;

// A backup folder with nested folders, files of every synchronised flavour, and entries that the
// walkers must leave alone; an outside folder is reachable only through a link.
class FolderTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.MakeDir("root");
    outside_ = dir_.WriteFile("outside/precious.txt", "keep");
    files_ = {
        dir_.WriteFile("root/a.txt", "a"),
        dir_.WriteFile("root/.hidden", "h"),
        dir_.WriteFile("root/Thumbs.db", "t"),  // ignored for sync, still a file entry
        dir_.WriteFile("root/sub/b.txt", "b"),
        dir_.WriteFile("root/sub/deeper/c.txt", "c"),
        dir_.WriteFile("root/.cache/d.tmp", "d"),
        dir_.WriteFile("root/sub/locked.txt", "l"),
    };
    ASSERT_EQ(chmod(files_.back().c_str(), 0444), 0);
    dir_.MakeDir("root/empty");
    ASSERT_EQ(symlink(outside_.c_str(), dir_.PathOf("root/link-to-file").c_str()), 0);
    ASSERT_EQ(symlink(dir_.PathOf("outside").c_str(), dir_.PathOf("root/link-to-dir").c_str()), 0);
    ASSERT_EQ(mkfifo(dir_.PathOf("root/sub/pipe").c_str(), 0644), 0);
    bad_file_ = dir_.WriteFile("root/sub/bad\xff.txt", "x");
    bad_folder_file_ = dir_.WriteFile("root/bad\xfe" "dir/inside.txt", "y");
  }

  // Runs `action` with the error log sent to a file and returns what was logged.
  template <typename Action>
  std::string LoggedBy(Action action) {
    const std::string log = dir_.PathOf("errors.log");
    base::ConfigureLog(log, false);
    action();
    base::ConfigureLog("", false);
    return test::TempDir::ReadFile(log);
  }

  test::TempDir dir_;
  std::string root_, outside_, bad_file_, bad_folder_file_;
  std::vector<std::string> files_;
};

TEST_F(FolderTreeTest, CountsFileEntriesOfTheWholeTree) {
  std::int64_t count = 5;  // the routine adds to what the caller has
  const std::string log = LoggedBy([&] { CountFilesInFolder(root_, count); });
  EXPECT_EQ(count, 5 + static_cast<std::int64_t>(files_.size()));
  // Both names that are not UTF-8 were skipped, each with one line naming its folder.
  EXPECT_NE(log.find("[NonUtf8Name] " + root_ + "/sub\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[NonUtf8Name] " + root_ + "\n"), std::string::npos) << log;
}

TEST_F(FolderTreeTest, CountOfAMissingFolderAddsNothing) {
  std::int64_t count = 3;
  CountFilesInFolder(dir_.PathOf("missing"), count);
  EXPECT_EQ(count, 3);
}

// Hidden entries count; links and the pipe do not, nor the folder whose name is not UTF-8.
TEST_F(FolderTreeTest, CountsFilesFoldersAndBytesOfTheWholeTree) {
  dir_.WriteFile("root/sub/deeper/big.bin", std::string(1500, 'x'));
  const TreeCount count = CountFolderTree(root_);
  EXPECT_EQ(count.files, static_cast<std::int64_t>(files_.size()) + 1);
  EXPECT_EQ(count.folders, 4) << "sub, sub/deeper, .cache, empty";
  EXPECT_EQ(count.bytes, static_cast<std::int64_t>(files_.size()) + 1500);

  EXPECT_EQ(CountFolderTree(dir_.PathOf("missing")), TreeCount{});
  EXPECT_EQ(CountFolderTree(outside_), TreeCount{}) << "a file is no tree";
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(CountFolderTree(root_, stopped.get_token()), TreeCount{});
}

TEST_F(FolderTreeTest, DeletesFilesAndKeepsFoldersLinksAndSpecialEntries) {
  EXPECT_TRUE(DeleteFilesInFolder(root_));
  for (const auto& file : files_) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
  for (const char* kept : {"root/sub", "root/sub/deeper", "root/.cache", "root/empty"}) {
    EXPECT_TRUE(fs::is_directory(dir_.PathOf(kept))) << kept;
  }
  EXPECT_TRUE(fs::is_symlink(dir_.PathOf("root/link-to-file")));
  EXPECT_TRUE(fs::is_symlink(dir_.PathOf("root/link-to-dir")));
  EXPECT_TRUE(fs::is_fifo(dir_.PathOf("root/sub/pipe")));
  EXPECT_TRUE(fs::exists(bad_file_));
  EXPECT_TRUE(fs::exists(bad_folder_file_));
  EXPECT_EQ(test::TempDir::ReadFile(outside_), "keep");

  std::int64_t count = 0;
  CountFilesInFolder(root_, count);
  EXPECT_EQ(count, 0);
}

// Sets or clears the immutable flag, which stops even root from deleting the file.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

TEST_F(FolderTreeTest, DeleteReportsAFileThatStays) {
  const std::string stuck = dir_.PathOf("root/sub/deeper/c.txt");
  const std::string folder = dir_.PathOf("root/sub/deeper");
  const bool as_root = geteuid() == 0;
  if (as_root ? !SetImmutable(stuck, true) : chmod(folder.c_str(), 0555) != 0) {
    GTEST_SKIP() << "cannot make a file undeletable here";
  }
  const bool deleted_all = DeleteFilesInFolder(root_);
  as_root ? SetImmutable(stuck, false) : chmod(folder.c_str(), 0755) == 0;
  EXPECT_FALSE(deleted_all);
  EXPECT_TRUE(fs::exists(stuck));
  EXPECT_FALSE(fs::exists(dir_.PathOf("root/a.txt")));  // the others went all the same
}

TEST_F(FolderTreeTest, DeleteFolderTreeRemovesLinksNotTheirTargets) {
  EXPECT_TRUE(DeleteFolderTree(root_));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_)));
  EXPECT_EQ(test::TempDir::ReadFile(outside_), "keep");
  EXPECT_TRUE(DeleteFolderTree(dir_.PathOf("missing")));
}

}  // namespace
}  // namespace vh::watch
