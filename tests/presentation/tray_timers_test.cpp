/*
 * Tests the tray's timers on a presented controller: the start-up animation, the connection-state
 * probe, the menu gating on the first synchronisation, and the end of the balloon.
 */
#include <gtest/gtest.h>

#include "app/messages.h"
#include "tests/presentation/presented_controller_fixture.h"

namespace vh::presentation {
namespace {

using app::kTimerBalloonEnd;
using app::kTimerConnectionState;
using app::kTimerDisconnectedAnimation;
using app::kTimerStartupAnimation;

using TrayTimersTest = PresentedControllerTest;

// Right after start, the icon is Disconnected, the hint says Connecting with no User line, and
// only Option is enabled.
TEST_F(TrayTimersTest, StartShowsTheConnectingStateWithOnlyTheOptionsEnabled) {
  Make().FormCreate();
  EXPECT_TRUE(loop.TimerActive(kTimerStartupAnimation));
  EXPECT_TRUE(loop.TimerActive(kTimerConnectionState));
  EXPECT_EQ(shell.icons, std::vector<TrayIcon>{TrayIcon::Disconnected});
  EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nStatus:Connecting...");
  EXPECT_FALSE(shell.menu[MenuItem::OpenVaneholdFolder]);
  EXPECT_FALSE(shell.menu[MenuItem::RecycleBin]);
  EXPECT_TRUE(shell.menu[MenuItem::Option]);
}

TEST_F(TrayTimersTest, StartupAnimationAlternatesEveryHalfSecond) {
  Make().FormCreate();
  shell.icons.clear();
  // Ticks at 500, 1000 and 1500 ms give three frames, alternating from Disconnected.
  loop.Advance(std::chrono::milliseconds(1500));
  // The connection-state tick at 1000 ms changes no icon.
  EXPECT_EQ(shell.icons, (std::vector<TrayIcon>{TrayIcon::Disconnected, TrayIcon::Frame0,
                                                TrayIcon::Disconnected}));
}

TEST_F(TrayTimersTest, ConnectionStateFollowsTheProbe) {
  app::Controller& c = Make();
  c.FormCreate();
  // With the first synchronisation done and the probe reporting disconnected, the 1000 ms tick
  // starts the disconnected animation and also disables Option. Once reconnected, the next tick
  // stops the animation and enables both items.
  c.flags.first_sync_done = true;
  events.Publish(app::PhaseChanged{app::Phase::kRunning, {}});
  c.flags.disconnected = true;
  shell.hints.clear();
  loop.Advance(std::chrono::milliseconds(1000));
  EXPECT_TRUE(loop.TimerActive(kTimerDisconnectedAnimation));
  EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nStatus:Connecting...");
  EXPECT_FALSE(shell.menu[MenuItem::OpenVaneholdFolder]);
  EXPECT_FALSE(shell.menu[MenuItem::Option]);

  c.flags.disconnected = false;
  loop.Advance(std::chrono::milliseconds(1000));
  EXPECT_FALSE(loop.TimerActive(kTimerDisconnectedAnimation));
  EXPECT_TRUE(shell.menu[MenuItem::OpenVaneholdFolder]);
  EXPECT_TRUE(shell.menu[MenuItem::Option]);
}

TEST_F(TrayTimersTest, MenuStaysDisabledUntilTheFirstSynchronisation) {
  Make().FormCreate();
  // Three seconds of probe ticks without first_sync_done leave the folder item disabled, while
  // Option stays enabled.
  loop.Advance(std::chrono::milliseconds(3000));
  EXPECT_FALSE(shell.menu[MenuItem::OpenVaneholdFolder]);
  EXPECT_TRUE(shell.menu[MenuItem::Option]);
}

TEST_F(TrayTimersTest, BalloonIsHiddenOnTheThirdTick) {
  app::Controller& c = Make();
  c.FormCreate();
  // With no seconds shown so far, the 1000 ms timer hides the balloon on its third tick, at 3000
  // ms, and then stops itself.
  c.completion_shown_seconds = 0;
  loop.StartTimer(kTimerBalloonEnd, std::chrono::milliseconds(1000));
  loop.Advance(std::chrono::milliseconds(2000));
  EXPECT_EQ(shell.balloons_hidden, 0);
  loop.Advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(shell.balloons_hidden, 1);
  EXPECT_FALSE(loop.TimerActive(kTimerBalloonEnd));
}

}  // namespace
}  // namespace vh::presentation
