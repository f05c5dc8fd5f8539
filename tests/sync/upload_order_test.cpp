/*
 * Tests how UploadOrder sorts a list of upload tasks: a file missing from disk measures as -1 and
 * so comes first, then files go in ascending size, and equal sizes keep their queue order. Short
 * lists are measured again at every pass; long lists are sorted again only once kRemeasureAfter
 * has passed. The fixture makes files in a temp dir, queues tasks that name them, and sets the
 * order's clock through now_.
 */
#include "sync/upload_order.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vh::sync {
namespace {

using Clock = std::chrono::steady_clock;

class UploadOrderTest : public ::testing::Test {
 protected:
  // A file of `size` bytes (sparse), or none when size < 0.
  void Lay(const std::string& name, std::int64_t size) {
    const std::string path = dir_.PathOf(name);
    if (size < 0) {
      std::filesystem::remove(path);
      return;
    }
    dir_.WriteFile(name, "");
    // The file is grown to the size without writing data, so a 5 MiB file takes no real disk
    // space.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
  }
  void Queue(const std::string& name) {
    TUploadFileInfo task;
    task.FileName = name;
    task.ParentDir = dir_.Path();
    list_.Append(std::move(task));
  }
  std::vector<std::string> Names() {
    return list_.Collect([](const TUploadFileInfo& t) { return t.FileName; });
  }

  test::TempDir dir_;
  TaskList<TUploadFileInfo> list_;
  Clock::time_point now_ = Clock::time_point{} + std::chrono::hours(1);
  // Declared after now_, so the lambda can read now_ at each call and a test moves time by
  // changing now_.
  UploadOrder order_{[this] { return now_; }};
};

TEST_F(UploadOrderTest, VanishedFirstThenAscendingSize) {
  Lay("big", 5 * 1024 * 1024);
  Lay("small", 1024);
  Lay("gone", 1);
  Queue("big");
  Queue("small");
  Queue("gone");
  // Removed after it was queued, so Arrange measures it at -1.
  Lay("gone", -1);
  order_.Arrange(list_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"gone", "small", "big"}));
}

TEST_F(UploadOrderTest, EqualSizesKeepQueueOrder) {
  for (const char* name : {"c", "a", "b"}) {
    Lay(name, 10);
    Queue(name);
  }
  order_.Arrange(list_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(UploadOrderTest, ShortListIsMeasuredAfreshAtEveryPass) {
  Lay("a", 100);
  Lay("b", 200);
  Queue("a");
  Queue("b");
  order_.Arrange(list_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  Lay("a", 300);  // same clock reading: a short list is measured anyway
  order_.Arrange(list_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(UploadOrderTest, LongListIsRearrangedAtMostOncePerInterval) {
  const std::size_t count = UploadOrder::kMeasureEveryPass + 10;
  for (std::size_t i = 0; i < count; ++i) {
    // f(i) gets size 1000+i, so f0 is the smallest but is queued last.
    const std::string name = "f" + std::to_string(count - 1 - i);  // queued largest first
    Lay(name, static_cast<std::int64_t>(1000 + count - 1 - i));
    Queue(name);
  }
  order_.Arrange(list_);
  EXPECT_EQ(Names().front(), "f0");

  Lay("f0", 5000);
  Lay("new", 1);
  Queue("new");
  order_.Arrange(list_);  // within the interval: the list stands as it is
  EXPECT_EQ(Names().front(), "f0");
  EXPECT_EQ(Names().back(), "new");

  // Once the interval has passed, the list is measured again: new (1) comes first, then f1 (1001),
  // and f0, now 5000, goes last.
  now_ += UploadOrder::kRemeasureAfter;
  order_.Arrange(list_);
  EXPECT_EQ(Names()[0], "new");
  EXPECT_EQ(Names()[1], "f1");
  EXPECT_EQ(Names().back(), "f0");
}

TEST(CurrentFileSize, MissingFileCountsAsMinusOne) {
  test::TempDir dir;
  EXPECT_EQ(CurrentFileSize(dir.PathOf("nothing")), -1);
  EXPECT_EQ(CurrentFileSize(dir.WriteFile("five", "12345")), 5);
}

}  // namespace
}  // namespace vh::sync
