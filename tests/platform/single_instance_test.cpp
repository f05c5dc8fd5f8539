/*
 * Checks where RuntimeDir puts its folder and with what mode, and that SingleInstance::Acquire
 * grants a folder's lock to one holder at a time, within a process, across moves and against a
 * second process. The cross-process test forks a child that takes the lock, reports on one pipe
 * and waits on another. That lets the parent try while the lock is held and again after the child
 * exits.
 */
#include "platform/single_instance.h"
#include "platform/runtime_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

// stat follows a symbolic link to its target, and a path that cannot be examined reads as 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

TEST(RuntimeDirTest, IsAPrivateFolderUnderTheRuntimeDirectory) {
  test::TempDir dir;
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path());
  // With XDG_RUNTIME_DIR set, the fallback argument is not used and the folder is created with
  // mode 0700.
  EXPECT_EQ(RuntimeDir(dir.PathOf("fallback")), dir.Path() + "/vanehold");
  EXPECT_EQ(ModeOf(dir.Path() + "/vanehold"), 0700u);
}

TEST(RuntimeDirTest, NarrowsAFolderOpenToOthers) {
  test::TempDir dir;
  const std::string folder = dir.MakeDir("vanehold");
  chmod(folder.c_str(), 0755);
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path());
  EXPECT_EQ(RuntimeDir(dir.PathOf("fallback")), folder);
  EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(RuntimeDirTest, FallsBackToAFolderOfTheUserUnderTmp) {
  test::TempDir dir;
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  // Without XDG_RUNTIME_DIR the folder goes under /tmp and ends in the effective uid, so uid 1000
  // gives a name ending "-1000". The fallback argument is again not used.
  const std::string expected = "/tmp/vanehold-" + std::to_string(geteuid());
  EXPECT_EQ(RuntimeDir(dir.PathOf("fallback")), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);
}

TEST(SingleInstanceTest, OneHolderAtATimeWithinAProcess) {
  test::TempDir dir;
  std::optional<SingleInstance> first = SingleInstance::Acquire(dir.Path());
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(SingleInstance::Acquire(dir.Path()).has_value());
  // Moving hands the lock on. Neither the move nor resetting the moved-from optional releases it,
  // and only destroying last, the final owner, lets a new Acquire succeed.
  SingleInstance moved = std::move(*first);
  first.reset();  // the moved-from object holds nothing to release
  EXPECT_FALSE(SingleInstance::Acquire(dir.Path()).has_value());
  { SingleInstance last = std::move(moved); }
  EXPECT_TRUE(SingleInstance::Acquire(dir.Path()).has_value());
}

// A child process holds the lock until its pipe closes, then exits without unlocking.
TEST(SingleInstanceTest, ASecondProcessIsTurnedAwayWithoutWriting) {
  test::TempDir dir;
  const std::string lock_file = dir.PathOf("instance.lock");
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(to_child[1]);
    close(from_child[0]);
    std::optional<SingleInstance> held = SingleInstance::Acquire(dir.Path());
    const char state = held ? 'y' : 'n';
    (void)!write(from_child[1], &state, 1);
    char ignored;
    (void)!read(to_child[0], &ignored, 1);  // returns when the parent closes its end
    // _exit keeps the forked child from running the copied test framework and exit handlers.
    _exit(0);
  }
  close(to_child[0]);
  close(from_child[1]);
  char state = 0;
  ASSERT_EQ(read(from_child[0], &state, 1), 1);
  ASSERT_EQ(state, 'y');

  // Size and modification time, down to nanoseconds, must not change, so a turned-away Acquire may
  // not truncate or write the lock file.
  struct stat before {};
  ASSERT_EQ(stat(lock_file.c_str(), &before), 0);
  EXPECT_FALSE(SingleInstance::Acquire(dir.Path()).has_value());
  struct stat after {};
  ASSERT_EQ(stat(lock_file.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  // Closing the write end makes the child's read return, so the child exits and its lock goes with
  // it.
  close(to_child[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(from_child[0]);
  EXPECT_TRUE(SingleInstance::Acquire(dir.Path()).has_value());  // released by the exit
}

}  // namespace
}  // namespace vh::platform
