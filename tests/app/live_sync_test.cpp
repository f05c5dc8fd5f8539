/*
 * Checks that a watched backup root that disappears while the client runs is reported and stops
 * being watched. The parameter either deletes the root or renames it away. The test then processes
 * posted messages every 10 ms until a Notice is recorded or ten seconds pass. It expects exactly
 * one kFolderGone notice naming the root, and no watched paths left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/app/controller_test_fixture.h"

namespace vh::app {
namespace {

namespace fs = std::filesystem;

// One way to make the root disappear, named for the generated test name.
struct RootGoneCase {
  const char* name;
  void (*act)(const std::string& root, const std::string& elsewhere);
};

class WatchedRootGoneTest : public ControllerTest, public ::testing::WithParamInterface<RootGoneCase> {};

// A backup folder whose root disappears while the client runs is not left as a silent, dead
// watch: the user is told, and the folder is no longer watched.
TEST_P(WatchedRootGoneTest, UserIsToldAndTheWatchEnds) {
  Controller& c = Make();
  const std::string root = dir.MakeDir("Backup");
  const std::string other = dir.MakeDir("Other");
  dir.WriteFile("Backup/f.txt", "f");
  c.AddFolderWatcher("F1", root, std::chrono::system_clock::now());
  ASSERT_EQ(c.WatchedFolderPaths(), std::vector<std::string>{root});

  GetParam().act(root, other);
  // The watch reports from outside the test thread, so the loop is pumped until a Notice arrives
  // or the deadline is reached.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (recorded.Of<Notice>().empty() && std::chrono::steady_clock::now() < deadline) {
    loop.ProcessPosted();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(recorded.Of<Notice>(), (std::vector<Notice>{Notice{NoticeId::kFolderGone, {root}}}));
  EXPECT_TRUE(c.WatchedFolderPaths().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchedRootGoneTest,
    ::testing::Values(
        RootGoneCase{"Deleted", [](const std::string& root, const std::string&) { fs::remove_all(root); }},
        RootGoneCase{"MovedAway", [](const std::string& root, const std::string& other) {
                       // Moves the root into a sibling folder, so its contents still exist
                       // elsewhere while the watched path is gone.
                       fs::rename(root, other + "/Backup");
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vh::app
