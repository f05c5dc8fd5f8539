#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "base/digest.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/other_user.h"

namespace vh::cli {
namespace {

namespace fs = std::filesystem;

// Another user made the run-time folder first, holds the lock of our data folder there and
// left "busy" as a link to a folder of ours. A one-shot run must neither wait for them nor
// empty that folder.
TEST_F(CliTest, ARunTimeFolderOfAnotherUserIsRefusedAndItsLinksAreNotFollowed) {
  const std::optional<test::OtherUser> other = test::OtherUser::Find();
  if (!other) GTEST_SKIP() << "needs root to plant files of another user";
  const std::string planted = runtime.PathOf("vanehold");
  const std::string instance = planted + "/" + base::MD5Hex(AppDir()).substr(0, 16);
  const std::string lock = instance + "/instance.lock";
  for (const bool lock_held : {false, true}) {
    SCOPED_TRACE(lock_held ? "their lock is held" : "their lock is free");
    fs::remove_all(planted);
    const std::string thesis = home.WriteFile("Documents/thesis.txt", "three years of work");
    fs::create_directories(instance);
    chmod(instance.c_str(), 0777);
    fs::create_directory_symlink(home.PathOf("Documents"), instance + "/busy");
    const int lock_fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock_fd, 0);
    if (lock_held) {
      ASSERT_EQ(flock(lock_fd, LOCK_EX | LOCK_NB), 0);
    }
    for (const std::string& path : {planted, instance, instance + "/busy", lock}) other->Owns(path);

    auto run = Vanehold(AppDir(), {"run", "--headless", "--until-idle"});
    EXPECT_EQ(run->Wait(), 2) << run->Stderr();  // got as far as asking for an account
    EXPECT_NE(run->Stderr().find("[RuntimeDir] " + planted + " belongs to user " +
                                 std::to_string(other->uid) +
                                 ", not to this user: refused as the run-time folder; using " +
                                 AppDir() + "/run"),
              std::string::npos)
        << run->Stderr();
    EXPECT_EQ(test::TempDir::ReadFile(thesis), "three years of work");
    EXPECT_TRUE(fs::is_symlink(instance + "/busy"));
    close(lock_fd);
  }
}

}  // namespace
}  // namespace vh::cli
