#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "objectstore/s3_storage.h"
#include "tests/objectstore/s3_storage_test_support.h"
#include "tests/support/canned_server.h"
#include "watch/entry_kinds.h"
#include "base/text_helpers.h"

// The waits between a complete body and its placing: for the service, for disk space, and
// their end at shut-down.
namespace vh::objectstore::test {
namespace {

using vh::test::CannedServer;
using vh::test::TempDir;

class S3StorageDownloadWaits : public ::testing::Test {
 protected:
  S3StorageDownloadWaits() {
    server_.SetDefault({200, "binary/octet-stream", TempDir::ReadFile(EncryptedObjectOf(dir_, "abc"))});
  }
  std::string OutFile() const { return dir_.PathOf("target/sub/file.txt"); }

  TempDir dir_;
  CannedServer server_;
};

// Lets a test wait for a hook to be reached without sleeping.
class Signal {
 public:
  void Raise() {
    {
      std::lock_guard lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

TEST_F(S3StorageDownloadWaits, ShutDownEndsTheWaitsBeforeTheObjectIsPlaced) {
  dir_.WriteFile("target/sub/file.txt", "old content");
  for (const char* wait : {"reachable", "free space"}) {
    std::stop_source shut_down;
    Signal waiting;
    S3Environment env = EnvironmentFor(dir_, server_.Url());
    env.stop = shut_down.get_token();
    env.reachable_pause = env.free_space_pause = std::chrono::hours(1);
    const bool reachability = std::string(wait) == "reachable";
    env.service_reachable = [&](std::stop_token) {
      if (reachability) waiting.Raise();
      return !reachability;
    };
    std::vector<std::string> while_waiting;
    env.free_space = [&](const std::string& folder) -> std::int64_t {
      while_waiting = EntriesOf(folder);
      waiting.Raise();
      return 0;
    };
    const TS3Storage storage("k", "s", env);
    long status = -1;
    std::thread worker([&] { status = storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()); });
    EXPECT_TRUE(waiting.Wait()) << wait;
    shut_down.request_stop();
    worker.join();  // an hour-long pause would hold this up
    EXPECT_EQ(status, 0) << wait;
    EXPECT_EQ(TempDir::ReadFile(OutFile()), "old content") << wait;
    EXPECT_EQ(EntriesOf(dir_.PathOf("target/sub")), std::vector<std::string>{"file.txt"}) << wait;
    if (!reachability) {
      // The received object waits in a file that the watcher and reconciliation pass over.
      ASSERT_EQ(while_waiting.size(), 2u);
      EXPECT_EQ(while_waiting[0], "file.txt");
      EXPECT_TRUE(watch::IsIgnoredName(while_waiting[1])) << while_waiting[1];
    }
  }
}

TEST_F(S3StorageDownloadWaits, UnreachableServiceIsTestedAgainUntilItAnswers) {
  int tests = 0;
  S3Environment env = EnvironmentFor(dir_, server_.Url());
  env.service_reachable = [&](std::stop_token) { return ++tests == 3; };
  const TS3Storage storage("k", "s", env);
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()), 200);
  EXPECT_EQ(tests, 3);
  EXPECT_EQ(TempDir::ReadFile(OutFile()), "abc");
}

// The mount point as df reports it: an oracle independent of the client's own walk.
std::string MountPointByDf(const std::string& path) {
  std::string command = "df --output=target '" + path + "' | tail -n 1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

TEST_F(S3StorageDownloadWaits, LowDiskWarningIsShownOncePerRun) {
  const std::int64_t object_size = 8 + 16;  // "abc" as a stored object
  std::atomic<bool> warning_due{true};
  std::vector<std::pair<std::string, std::string>> warnings;
  int free_calls = 0;
  S3Environment env = EnvironmentFor(dir_, server_.Url());
  env.low_disk_warning_due = &warning_due;
  env.warn = [&](const std::string& caption, const std::string& text) {
    warnings.emplace_back(caption, text);
  };
  // Each download first finds exactly as many bytes free as it received, then plenty.
  env.free_space = [&](const std::string&) -> std::int64_t {
    return ++free_calls % 2 == 1 ? object_size : 1 << 30;
  };
  const TS3Storage storage("k", "s", env);
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()), 200);
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()), 200);
  EXPECT_EQ(free_calls, 4);
  EXPECT_EQ(TempDir::ReadFile(OutFile()), "abc");
  EXPECT_FALSE(warning_due);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].first, "Vanehold - Low Disk Space");
  EXPECT_EQ(warnings[0].second, "Free Space(" + MountPointByDf(dir_.PathOf("target/sub")) +
                                    "):" + base::FormatSizeText(object_size) +
                                    "\nThere is not enough space to download this option:\n" +
                                    OutFile() + "\nplease free up some disk space.");
}

TEST_F(S3StorageDownloadWaits, UnknownFreeSpaceIsNotWaitedOn) {
  S3Environment env = EnvironmentFor(dir_, server_.Url());
  env.free_space = [](const std::string&) -> std::int64_t { return -1; };
  env.free_space_pause = std::chrono::hours(1);
  const TS3Storage storage("k", "s", env);
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()), 200);
  EXPECT_EQ(TempDir::ReadFile(OutFile()), "abc");
}

}  // namespace
}  // namespace vh::objectstore::test
