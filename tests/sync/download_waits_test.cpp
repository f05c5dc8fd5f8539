#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/text_helpers.h"
#include "sync/download_worker.h"
#include "tests/sync/download_fixture.h"
#include "watch/file_ops.h"

// The waits before a download's content is fetched: for the service, for disk space, and their
// end at shut-down.
namespace vh::sync::test {
namespace {

class DownloadWaitsTest : public DownloadWorkerTest {
 protected:
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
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

TEST_F(DownloadWaitsTest, ShutDownEndsEachWaitAndLeavesTheFileAsItWas) {
  const std::string md5 = Store("new content");
  dir.WriteFile("Backup/file.txt", "old content");
  Index("file.txt", base::MD5Hex("old content"));
  for (const char* wait : {"reachable", "free space"}) {
    SCOPED_TRACE(wait);
    std::stop_source shut_down;
    Signal waiting;
    ctx->stop = shut_down.get_token();
    ctx->reachable_pause = ctx->free_space_pause = std::chrono::hours(1);
    const bool reachability = std::string(wait) == "reachable";
    ctx->service_reachable = [&](std::stop_token) {
      if (reachability) waiting.Raise();
      return !reachability;
    };
    std::vector<std::string> while_waiting;
    ctx->free_space = [&](const std::string&) -> std::int64_t {
      while_waiting = Entries();
      waiting.Raise();
      return 0;
    };
    std::thread worker([&] { DownloadFileWorker(*ctx, Task("file.txt", md5)); });
    EXPECT_TRUE(waiting.Wait());
    shut_down.request_stop();
    worker.join();  // an hour-long pause would hold this up
    EXPECT_EQ(TempDir::ReadFile(root + "/file.txt"), "old content");
    EXPECT_EQ(Tree(), std::vector<std::string>{"file.txt"});
    EXPECT_EQ(Events(), 0);
    // Space is asked for before a byte is received: the content is written once, as it arrives.
    if (!reachability) {
      EXPECT_EQ(while_waiting, std::vector<std::string>{"file.txt"});
    }
  }
}

TEST_F(DownloadWaitsTest, AnUnreachableServiceIsAskedAgainUntilItAnswers) {
  const std::string md5 = Store("abc");
  int asked = 0;
  ctx->service_reachable = [&](std::stop_token) { return ++asked == 3; };
  const TDownloadFileInfo task = Task("file.txt", md5);
  DownloadFileWorker(*ctx, task);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(TempDir::ReadFile(task.FullFilename), "abc");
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

TEST_F(DownloadWaitsTest, TheLowDiskWarningIsShownOncePerRunNamingTheFile) {
  const std::string content = "content of some size";
  const std::string md5 = Store(content);
  const auto size = static_cast<std::int64_t>(content.size());
  int free_calls = 0;
  // Each download first finds exactly as many bytes free as the file needs, then plenty.
  ctx->free_space = [&](const std::string&) -> std::int64_t {
    return ++free_calls % 2 == 1 ? size : 1 << 30;
  };
  for (const char* name : {"sub/one.txt", "sub/two.txt"}) {
    TDownloadFileInfo task = Task(name, md5);
    task.filesize = size;
    DownloadFileWorker(*ctx, task);
    EXPECT_EQ(TempDir::ReadFile(task.FullFilename), content) << name;
  }
  EXPECT_EQ(free_calls, 4);
  EXPECT_FALSE(show_download_space);
  ASSERT_EQ(warnings.size(), 1u);
  // The folder is still to be made: the space is that of the folder holding it.
  EXPECT_EQ(warnings[0], "Vanehold - Low Disk Space|Free Space(" + MountPointByDf(root) + "):" +
                             base::FormatSizeText(size) +
                             "\nThere is not enough space to download this option:\n" + root +
                             "/sub/one.txt\nplease free up some disk space.");
}

TEST_F(DownloadWaitsTest, UnknownFreeSpaceIsNotWaitedOn) {
  const std::string md5 = Store("abc");
  ctx->free_space = [](const std::string&) -> std::int64_t { return -1; };
  ctx->free_space_pause = std::chrono::hours(1);
  TDownloadFileInfo task = Task("file.txt", md5);
  task.filesize = 3;
  DownloadFileWorker(*ctx, task);
  EXPECT_EQ(TempDir::ReadFile(task.FullFilename), "abc");
}

}  // namespace
}  // namespace vh::sync::test
