#include <gtest/gtest.h>

#include "app/messages.h"
#include "tests/app/controller_test_fixture.h"

namespace vh::app {
namespace {

class ProgressMonitorTest : public ControllerTest {
 protected:
  Controller& Started() {
    Controller& c = Make();
    c.FormCreate();
    c.sUserName = "anna@example.com";
    shell.icons.clear();
    shell.hints.clear();
    return c;
  }
};

TEST_F(ProgressMonitorTest, BusyHintCountsWhatRemains) {
  Controller& c = Started();
  c.UploadFileList.Append({});
  c.TaskMonitorTimer();
  EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nUser:anna@example.com\nRemain upload tasks: 1");
  c.DownloadFileList.Append({});
  c.nDownloadTastCount = 1;
  c.nUploadFileCount = 4;
  c.TaskMonitorTimer();
  EXPECT_EQ(shell.LastHint(),
            "Vanehold 1.0.2.1\nUser:anna@example.com\nRemain download tasks: 2\n"
            "Remain upload tasks: 1\nFinished tasks: 4");
  EXPECT_EQ(shell.icons, (std::vector<TrayIcon>{TrayIcon::Frame1, TrayIcon::Frame2}));
}

TEST_F(ProgressMonitorTest, IdleTickAnnouncesAndResetsTheCompletions) {
  struct Case {
    bool inform;
    bool balloon;
  };
  for (Case k : {Case{true, true}, Case{false, false}}) {
    Controller& c = Started();
    c.bInform = k.inform;
    c.nUploadFileCount = 3;
    c.nDownloadFileCount = 2;
    c.TaskMonitorTimer();
    EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nUser:anna@example.com\nStatus:Your backup is complete");
    if (k.balloon) {
      ASSERT_EQ(shell.balloons.size(), 1u);
      EXPECT_EQ(shell.balloons[0], "Vanehold message|2 files downloaded.\n3 files changed.");
      EXPECT_TRUE(loop.TimerActive(kTimerBalloonEnd));
    } else {
      EXPECT_TRUE(shell.balloons.empty());
    }
    EXPECT_EQ(c.nUploadFileCount, 0);
    EXPECT_EQ(c.nDownloadFileCount, 0);
    shell.balloons.clear();
    c.TaskMonitorTimer();  // nothing new: no second balloon
    EXPECT_TRUE(shell.balloons.empty());
    controller.reset();
  }
}

TEST_F(ProgressMonitorTest, RootsCarryBusyMarksWhileWorkIsPending) {
  Controller& c = Started();
  for (const char* path : {"/home/a/Docs", "/home/a/Music"})
    c.SqliteDBEx->Execute("insert into watcherpath(folderid,local_path) values('F',?)", {std::string(path)});
  notifier.Clear();
  c.nTastCount = 1;
  c.TaskMonitorTimer();
  c.TaskMonitorTimer();  // once per busy period
  EXPECT_TRUE(c.BusyMarks->Exists("/home/a/Docs"));
  EXPECT_TRUE(c.BusyMarks->Exists("/home/a/Music"));
  EXPECT_EQ(notifier.Paths().size(), 2u);

  c.nTastCount = 0;
  c.TaskMonitorTimer();
  EXPECT_FALSE(c.BusyMarks->Exists("/home/a/Docs"));
  EXPECT_FALSE(c.BusyMarks->Exists("/home/a/Music"));
  EXPECT_EQ(notifier.Paths().size(), 4u);
  EXPECT_EQ(c.WatcherPathSytle, 1);
}

TEST_F(ProgressMonitorTest, DisconnectedLeavesIconAndHintAlone) {
  Controller& c = Started();
  c.bDisconnect = true;
  c.UploadFileList.Append({});
  c.TaskMonitorTimer();
  c.UploadFileList.Clear();
  c.nUploadFileCount = 1;
  c.TaskMonitorTimer();
  EXPECT_TRUE(shell.icons.empty());
  EXPECT_TRUE(shell.hints.empty());
  EXPECT_EQ(c.nUploadFileCount, 0);  // counting goes on
}

TEST_F(ProgressMonitorTest, RunsOnTimer1003) {
  Controller& c = Started();
  c.UploadFileList.Append({});
  loop.StartTimer(kTimerProgressMonitor, std::chrono::milliseconds(100));
  loop.Advance(std::chrono::milliseconds(100));
  EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nUser:anna@example.com\nRemain upload tasks: 1");
}

}  // namespace
}  // namespace vh::app
