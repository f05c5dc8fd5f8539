/*
 * Plants a run-time folder owned by another user under XDG_RUNTIME_DIR, then checks that
 * RuntimeDir, SingleInstance and BusyMarks each refuse it and log a reason. The fixture builds the
 * planted folder, an instance sub-folder open to all, a lock file owned by the other user, and a
 * "busy" link into a folder of ours that holds one file. It also sends the log to a temporary
 * file. The first test expects the client to fall back to its own folder and work there, and the
 * second hands the planted paths straight to the lock and the marks.
 */
#include "platform/runtime_dir.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <filesystem>
#include <optional>

#include "base/error_log.h"
#include "platform/busy_marks.h"
#include "platform/single_instance.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInstance = "0123456789abcdef";  // one data folder's sub-folder

// What another user plants where our run-time folder is expected: the folder itself, our
// data folder's sub-folder with an instance lock of theirs, and "busy" as a link to a folder
// of ours full of files.
class PlantedRuntimeDir : public testing::Test {
 protected:
  void SetUp() override {
    other_ = test::OtherUser::Find();
    // No other user can own files without root. GTEST_SKIP in SetUp also skips the test body.
    if (!other_) GTEST_SKIP() << "needs root to plant files of another user";
    victim_file_ = victim_.WriteFile("Documents/thesis.txt", "three years of work");
    fs::create_directory(planted_);
    other_->Owns(planted_);
    fs::create_directory(PlantedInstance());
    chmod(PlantedInstance().c_str(), 0777);
    other_->Owns(PlantedInstance());
    fs::create_directory_symlink(victim_.Path() + "/Documents", PlantedInstance() + "/busy");
    other_->Owns(PlantedInstance() + "/busy");
    // The lock path is planted_/kInstance/instance.lock, so the lock file sits inside the other
    // user's instance folder.
    lock_file_ = xdg_.WriteFile(std::string("vanehold/") + kInstance + "/instance.lock", "");
    chmod(lock_file_.c_str(), 0666);
    other_->Owns(lock_file_);
    // Logging goes to log_ so the tests can search for the refusal messages, and TearDown turns it
    // off again.
    base::ConfigureLog(log_.PathOf("test.log"), false);
  }
  void TearDown() override { base::ConfigureLog("", false); }

  std::string PlantedInstance() const { return planted_ + "/" + kInstance; }
  std::string Log() const { return test::TempDir::ReadFile(log_.PathOf("test.log")); }
  // Both the file's content and the busy link itself must survive, so removing or replacing the
  // link counts as touching it.
  bool VictimIntact() const {
    return test::TempDir::ReadFile(victim_file_) == "three years of work" &&
           fs::is_symlink(PlantedInstance() + "/busy");
  }

  std::optional<test::OtherUser> other_;
  test::TempDir xdg_, data_, victim_, log_;
  // Members are built in declaration order, so xdg_ exists before runtime_ points XDG_RUNTIME_DIR
  // at it and before planted_ is formed from its path.
  test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", xdg_.Path()};
  const std::string planted_ = xdg_.Path() + "/vanehold";
  std::string victim_file_, lock_file_;
  NoopShellNotifier notifier_;
};

TEST_F(PlantedRuntimeDir, IsRefusedWithAReasonAndTheClientWorksFromItsOwnFolder) {
  // The other user holds "our" lock.
  const int held = open(lock_file_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // With the planted file held under an exclusive flock, the Acquire below can only succeed on a
  // lock file elsewhere.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

  const std::string fallback = data_.PathOf("run");
  const std::string runtime = RuntimeDir(fallback);
  EXPECT_EQ(runtime, fallback);
  // One log message must name the planted folder, the owner's uid and the fallback path.
  EXPECT_NE(Log().find("[RuntimeDir] " + planted_ + " belongs to user " + std::to_string(other_->uid) +
                       ", not to this user: refused as the run-time folder; using " + fallback),
            std::string::npos)
      << Log();

  const std::string instance = runtime + "/" + kInstance;
  EXPECT_TRUE(SingleInstance::Acquire(instance).has_value());
  {
    BusyMarks marks(notifier_, instance + "/busy");
    BusyMark mark = marks.Create("/home/ana/Vanehold/notes.txt");
    // The mark's file is named by PathMutexName of the marked path and lives under the fallback
    // folder's instance.
    EXPECT_TRUE(fs::exists(instance + "/busy/" + PathMutexName("/home/ana/Vanehold/notes.txt")));
  }
  EXPECT_TRUE(VictimIntact());
  close(held);
}

// Even when handed the planted folders, neither the lock nor the busy marks touch them.
TEST_F(PlantedRuntimeDir, TheLockAndTheBusyMarksRefuseItAndLeaveTheLinkedFolderAlone) {
  // The planted instance folder belongs to another user, so no lock is taken there.
  EXPECT_FALSE(SingleInstance::Acquire(PlantedInstance()).has_value());
  {
    BusyMarks marks(notifier_, PlantedInstance() + "/busy");
    BusyMark mark = marks.Create("/home/ana/Vanehold/notes.txt");
    EXPECT_TRUE(marks.Exists("/home/ana/Vanehold/notes.txt"));  // marks still work in-process
  }
  EXPECT_TRUE(VictimIntact());
  // Documents still holds exactly its one file, so no mark was written through the link.
  EXPECT_EQ(std::distance(fs::directory_iterator(victim_.Path() + "/Documents"), fs::directory_iterator()), 1);
  EXPECT_NE(Log().find("[SingleInstance] " + PlantedInstance() + " belongs to user"), std::string::npos) << Log();
  EXPECT_NE(Log().find("[BusyMarks] " + PlantedInstance() + "/busy is a symbolic link"), std::string::npos)
      << Log();
}

}  // namespace
}  // namespace vh::platform
