/*
 * Tests for the file helpers: whether a file is open anywhere, whether a path is a local absolute
 * one, writing a folder's ini marker, and free disk space. ChildHoldingFile forks a process that
 * opens a file and holds it. Two pipes then order the steps: the child reports whether its open
 * worked, and the parent decides when the child may exit. This lets IsFileInUse be checked against
 * another process's descriptor at known moments.
 */
#include "watch/file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/ini_file.h"
#include "tests/support/temp_dir.h"

namespace vh::watch {
namespace {

namespace fs = std::filesystem;

// A child process that holds `path` open until the object is destroyed.
class ChildHoldingFile {
 public:
  // The ready pipe carries one byte from the child, '1' if its open succeeded. The release pipe is
  // only ever closed by the parent, never written. If a pipe cannot be made, pid_ stays -1 and
  // Opened() is false.
  explicit ChildHoldingFile(const std::string& path, int flags) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      // The descriptor stays open until _exit, which is the state the tests probe.
      const int fd = open(path.c_str(), flags);
      const char status = fd >= 0 ? '1' : '0';
      if (write(ready[1], &status, 1) != 1) _exit(1);
      char ignored;
      // read returns 0 once the parent's write end is closed, so the loop ends only on release or
      // error.
      while (read(release[0], &ignored, 1) > 0) {}  // until the parent closes its end
      _exit(0);
    }
    // The parent must drop its copy of the child's write end. Otherwise a child that died before
    // writing would leave the read below blocked instead of seeing end of file.
    close(ready[1]);
    close(release[0]);
    release_fd_ = release[1];
    char status = '0';
    // Blocks until the child reports, so the file is already open, or known to have failed, when
    // the constructor returns.
    opened_ = read(ready[0], &status, 1) == 1 && status == '1';
    close(ready[0]);
  }
  ~ChildHoldingFile() { Release(); }

  bool Opened() const { return opened_; }
  // Closing the release end lets the child see end of file and exit, and waitpid reaps it. The
  // file is therefore no longer open when this returns, which tests rely on right after. Resetting
  // both fields makes a second call, such as the destructor's, do nothing.
  void Release() {
    if (release_fd_ >= 0) close(release_fd_);
    release_fd_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool opened_ = false;
};

// While the probe holds its lease, an open of the file breaks it and the kernel signals the
// holder; that must never end the program.
TEST(IsFileInUseDeathTest, ABrokenLeaseDoesNotEndTheProgram) {
  // EXPECT_EXIT runs the block in a child process, so a fatal signal cannot take the test binary
  // with it. Exit codes 2 and 3 separate setup failures from the signal case. Only surviving the
  // delay yields 0.
  test::TempDir dir;
  const std::string file = dir.WriteFile("f.txt", "content");
  EXPECT_EXIT(
      {
        IsFileInUse(file);
        const int holder = open(file.c_str(), O_RDONLY);
        if (holder < 0 || fcntl(holder, F_SETLEASE, F_WRLCK) != 0) _exit(2);
        const int breaker = open(file.c_str(), O_RDONLY | O_NONBLOCK);  // breaks the lease
        if (breaker >= 0 || errno != EWOULDBLOCK) _exit(3);
        usleep(200 * 1000);  // the signal arrives meanwhile
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(IsFileInUseTest, TrueWhileAnotherProcessHasTheFileOpen) {
  test::TempDir dir;
  const std::string file = dir.WriteFile("doc.txt", "content");
  EXPECT_FALSE(IsFileInUse(file));
  // Read-only and write-only opens by another process must both count, and each must stop counting
  // as soon as the child is reaped.
  for (const int flags : {O_RDONLY, O_WRONLY}) {
    ChildHoldingFile child(file, flags);
    ASSERT_TRUE(child.Opened());
    EXPECT_TRUE(IsFileInUse(file)) << "flags " << flags;
    child.Release();
    EXPECT_FALSE(IsFileInUse(file)) << "flags " << flags;
  }
}

TEST(IsFileInUseTest, CountsDescriptorsOfThisProcess) {
  test::TempDir dir;
  const std::string file = dir.WriteFile("doc.txt", "content");
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(IsFileInUse(file));
  close(fd);
  EXPECT_FALSE(IsFileInUse(file));
}

// The link's target is held open by a child, yet probing through the link still reports false.
TEST(IsFileInUseTest, MissingFilesAndLinksAreNotInUse) {
  test::TempDir dir;
  EXPECT_FALSE(IsFileInUse(dir.PathOf("missing.txt")));
  const std::string target = dir.WriteFile("target.txt", "x");
  const std::string link = dir.PathOf("link.txt");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ChildHoldingFile child(target, O_RDONLY);
  ASSERT_TRUE(child.Opened());
  EXPECT_FALSE(IsFileInUse(link));  // links are never followed
}

// Existing absolute paths pass, whether file or folder. Missing, relative and empty paths fail.
TEST(IsLocalFixedPathTest, AcceptsLocalFoldersOnly) {
  test::TempDir dir;
  EXPECT_TRUE(IsLocalFixedPath(dir.Path()));
  EXPECT_TRUE(IsLocalFixedPath(dir.WriteFile("file.txt", "x")));
  EXPECT_FALSE(IsLocalFixedPath(dir.PathOf("missing")));
  EXPECT_FALSE(IsLocalFixedPath("relative/folder"));
  EXPECT_FALSE(IsLocalFixedPath(""));
}

// Values are read back through IniFile, and key order is checked in the raw text. Only the last
// key is asserted present: a missing earlier key yields npos, which compares greater than every
// position, so it surfaces as an order failure.
TEST(MarkBackupFolderTest, WritesDesktopIniInOrder) {
  test::TempDir dir;
  const std::string folder = dir.MakeDir("Work");
  EXPECT_TRUE(MarkBackupFolder(folder, "/opt/vanehold/VHFolder.ico"));

  const std::string path = folder + "/Desktop.ini";
  const store::IniFile ini(path);
  EXPECT_EQ(ini.Read(".ShellClassInfo", "ConfirmFileOp"), "0");
  EXPECT_EQ(ini.Read(".ShellClassInfo", "InfoTip"), "This is folder with Vanehold");
  EXPECT_EQ(ini.Read(".ShellClassInfo", "IconIndex"), "0");
  EXPECT_EQ(ini.Read(".ShellClassInfo", "IconFile"), "/opt/vanehold/VHFolder.ico");

  const std::string text = test::TempDir::ReadFile(path);
  const auto header = text.find("[.ShellClassInfo]");
  const auto confirm = text.find("ConfirmFileOp=0");
  const auto tip = text.find("InfoTip=This is folder with Vanehold");
  const auto index = text.find("IconIndex=0");
  const auto icon = text.find("IconFile=/opt/vanehold/VHFolder.ico");
  ASSERT_NE(icon, std::string::npos) << text;
  EXPECT_LT(header, confirm);
  EXPECT_LT(confirm, tip);
  EXPECT_LT(tip, index);
  EXPECT_LT(index, icon);

  // The result is true even when the folder does not exist.
  EXPECT_TRUE(MarkBackupFolder(dir.PathOf("missing"), "icon.ico"));  // always true
}

// A link planted under the name a fixed temporary file would have must not be written through.
TEST(MarkBackupFolderTest, WritesThroughANewFileAndNeverThroughAPlantedLink) {
  // The planted link points at a file outside the folder. Afterwards that file is unchanged, the
  // link remains, Desktop.ini is a regular file, and the folder lists exactly two names, so no
  // temporary file is left.
  test::TempDir dir;
  const std::string folder = dir.MakeDir("Work");
  const std::string victim = dir.WriteFile("victim/notes.txt", "keep me\n");
  fs::create_symlink(victim, folder + "/Desktop.ini.tmp");

  EXPECT_TRUE(MarkBackupFolder(folder, "/opt/vanehold/VHFolder.ico"));

  EXPECT_EQ(test::TempDir::ReadFile(victim), "keep me\n");
  EXPECT_TRUE(fs::is_symlink(folder + "/Desktop.ini.tmp"));
  EXPECT_FALSE(fs::is_symlink(folder + "/Desktop.ini"));
  EXPECT_EQ(store::IniFile(folder + "/Desktop.ini").Read(".ShellClassInfo", "IconFile"),
            "/opt/vanehold/VHFolder.ico");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Desktop.ini", "Desktop.ini.tmp"}));  // nothing left over
}

// An existing folder reports a positive byte count; a missing one reports -1.
TEST(GetFreeDiskSpaceTest, ReportsAvailableBytesOrMinusOne) {
  test::TempDir dir;
  EXPECT_GT(GetFreeDiskSpace(dir.Path()), 0);
  EXPECT_EQ(GetFreeDiskSpace(dir.PathOf("missing")), -1);
}

}  // namespace
}  // namespace vh::watch
