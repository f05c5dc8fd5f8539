/*
 * Drives TaskMonitorTimer by setting the controller's counters by hand and calling it directly.
 * One test checks busy marks on the watched roots; the other checks the progress events and the
 * single completion summary. The expectations count notifier paths and recorded events across
 * repeated calls.
 */
#include <gtest/gtest.h>

#include "tests/app/controller_test_fixture.h"

namespace vh::app {
namespace {

TEST_F(ControllerTest, RootsCarryBusyMarksWhileWorkIsPending) {
  Controller& c = Make();
  c.FormCreate();
  for (const char* path : {"/home/a/Docs", "/home/a/Music"})
    c.SqliteDBEx->Execute("insert into watcherpath(folderid,local_path) values('F',?)", {std::string(path)});
  // Clears the notifications made during FormCreate, so only the monitor's are counted.
  notifier.Clear();
  c.nTastCount = 1;
  c.TaskMonitorTimer();
  // The second call adds no marks or notifications; the count stays at 2.
  c.TaskMonitorTimer();  // once per busy period
  EXPECT_TRUE(c.BusyMarks->Exists("/home/a/Docs"));
  EXPECT_TRUE(c.BusyMarks->Exists("/home/a/Music"));
  EXPECT_EQ(notifier.Paths().size(), 2u);

  c.nTastCount = 0;
  c.TaskMonitorTimer();
  EXPECT_FALSE(c.BusyMarks->Exists("/home/a/Docs"));
  EXPECT_FALSE(c.BusyMarks->Exists("/home/a/Music"));
  // Clearing the marks notifies both roots again, for 4 paths in total.
  EXPECT_EQ(notifier.Paths().size(), 4u);
  EXPECT_EQ(c.WatcherPathSytle, 1);
}

TEST_F(ControllerTest, ProgressCountsWhatRemainsAndTheCompletionIsSentOnceIdle) {
  Controller& c = Make();
  c.FormCreate();
  c.UploadFileList.Append({});
  // With 2 update tasks, 1 queued upload, 1 download and 4 uploaded files, the test expects 3
  // remaining uploads, 1 remaining download and 4 finished.
  c.nUpdateTastCount = 2;
  c.nDownloadTastCount = 1;
  c.nUploadFileCount = 4;
  c.TaskMonitorTimer();
  ASSERT_EQ(recorded.Of<WorkProgress>().size(), 1u);
  const WorkProgress busy = recorded.Of<WorkProgress>()[0];
  EXPECT_TRUE(busy.busy);
  EXPECT_EQ(busy.remaining_uploads, 3);
  EXPECT_EQ(busy.remaining_downloads, 1);
  EXPECT_EQ(busy.finished, 4);
  EXPECT_TRUE(recorded.Of<CompletionSummary>().empty());

  c.UploadFileList.Clear();
  c.nUpdateTastCount = 0;
  c.nDownloadTastCount = 0;
  c.TaskMonitorTimer();
  // The second idle call must not send another summary; there is still exactly one.
  c.TaskMonitorTimer();
  EXPECT_FALSE(recorded.Of<WorkProgress>().back().busy);
  ASSERT_EQ(recorded.Of<CompletionSummary>().size(), 1u);
  // The summary reports the 4 files counted in nUploadFileCount during the busy period.
  EXPECT_EQ(recorded.Of<CompletionSummary>()[0].files_changed, 4);
  EXPECT_TRUE(recorded.Of<CompletionSummary>()[0].announce);
}

}  // namespace
}  // namespace vh::app
