/*
 * Tests the progress monitor tick on a controller whose events the tray presenter shows. It covers
 * the busy hint with its remaining counts, the completion balloon on an idle tick, silence while
 * disconnected, and the timer that drives the tick.
 */
#include <gtest/gtest.h>

#include "app/messages.h"
#include "tests/presentation/presented_controller_fixture.h"

namespace vh::presentation {
namespace {

class ProgressMonitorTest : public PresentedControllerTest {
 protected:
  // Starts the controller and publishes an account so that hints carry the User line. It then
  // empties the recorded icons and hints, so each test sees only what its own ticks produce.
  app::Controller& Started() {
    app::Controller& c = Make();
    c.FormCreate();
    events.Publish(app::AccountChanged{"anna@example.com"});
    shell.icons.clear();
    shell.hints.clear();
    return c;
  }
};

TEST_F(ProgressMonitorTest, BusyHintCountsWhatRemains) {
  app::Controller& c = Started();
  c.UploadFileList.Append({});
  c.TaskMonitorTimer();
  EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nUser:anna@example.com\nRemain upload tasks: 1");
  c.DownloadFileList.Append({});
  // The download count adds the queued list to nDownloadTastCount, 1 + 1 = 2. The Finished line
  // appears only now that a completion count is nonzero. Each busy tick steps the icon to its next
  // frame.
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
  // With nothing queued, the tick reports completion and zeroes the counters whether or not inform
  // is set. Only inform brings the balloon and starts the timer that hides it.
  for (Case k : {Case{true, true}, Case{false, false}}) {
    app::Controller& c = Started();
    c.flags.inform = k.inform;
    c.nUploadFileCount = 3;
    c.nDownloadFileCount = 2;
    c.TaskMonitorTimer();
    EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nUser:anna@example.com\nStatus:Your backup is complete");
    if (k.balloon) {
      ASSERT_EQ(shell.balloons.size(), 1u);
      EXPECT_EQ(shell.balloons[0], "Vanehold message|2 files downloaded.\n3 files changed.");
      EXPECT_TRUE(loop.TimerActive(app::kTimerBalloonEnd));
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

TEST_F(ProgressMonitorTest, EveryKindOfCompletionHasItsLine) {
  app::Controller& c = Started();
  c.nCreateFolderCount = 1;
  c.nRenameFolderCount = 2;
  c.nDeleteFolderCount = 3;
  c.nDownloadFileCount = 4;
  c.nUploadFileCount = 5;
  c.nDeleteFileCount = 6;
  c.nRenameFileCount = 7;
  c.TaskMonitorTimer();
  ASSERT_EQ(shell.balloons.size(), 1u);
  EXPECT_EQ(shell.balloons[0],
            "Vanehold message|1 folders created.\n2 folders renamed.\n3 folders deleted.\n4 files downloaded.\n"
            "5 files changed.\n6 files deleted.\n7 files renamed.");
}

TEST_F(ProgressMonitorTest, DisconnectedLeavesIconAndHintAlone) {
  app::Controller& c = Started();
  // While disconnected, the tick changes neither icon nor hint but still zeroes the completion
  // counts.
  c.flags.disconnected = true;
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
  app::Controller& c = Started();
  c.UploadFileList.Append({});
  loop.StartTimer(app::kTimerProgressMonitor, std::chrono::milliseconds(100));
  loop.Advance(std::chrono::milliseconds(100));
  EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nUser:anna@example.com\nRemain upload tasks: 1");
}

}  // namespace
}  // namespace vh::presentation
