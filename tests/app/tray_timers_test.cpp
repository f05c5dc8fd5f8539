/*
 * Checks the tray behaviour that the controller's timers drive. The test advances the event loop's
 * clock by hand and reads what the recording shell received. It covers the startup icon animation,
 * the hint and menu items that follow bDisconnect, the balloon hidden on its third tick, and an
 * exit message that ends a running loop.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/messages.h"
#include "tests/app/controller_test_fixture.h"

namespace vh::app {
namespace {

TEST_F(ControllerTest, StartupAnimationAlternatesEveryHalfSecond) {
  Controller& c = Make();
  c.FormCreate();
  shell.icons.clear();
  // Icons are cleared first so only those set by the half-second ticks in these 1500 ms are
  // counted.
  loop.Advance(std::chrono::milliseconds(1500));
  // The connection-state tick at 1000 ms changes no icon.
  EXPECT_EQ(shell.icons, (std::vector<TrayIcon>{TrayIcon::Disconnected, TrayIcon::Frame0,
                                                TrayIcon::Disconnected}));
}

TEST_F(ControllerTest, ConnectionStateFollowsTheProbe) {
  Controller& c = Make();
  c.FormCreate();
  // bFinishSync is set so the menu depends only on bDisconnect; the next test shows the folder
  // item stays off without it.
  c.bFinishSync = true;
  c.bDisconnect = true;
  shell.hints.clear();
  loop.Advance(std::chrono::milliseconds(1000));
  EXPECT_TRUE(loop.TimerActive(kTimerDisconnectedAnimation));
  EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nStatus:Connecting...");
  EXPECT_FALSE(shell.menu[MenuItem::OpenVaneholdFolder]);
  EXPECT_FALSE(shell.menu[MenuItem::Option]);

  // Once the flag is cleared, the next one-second tick stops the disconnected animation and
  // enables both items.
  c.bDisconnect = false;
  loop.Advance(std::chrono::milliseconds(1000));
  EXPECT_FALSE(loop.TimerActive(kTimerDisconnectedAnimation));
  EXPECT_TRUE(shell.menu[MenuItem::OpenVaneholdFolder]);
  EXPECT_TRUE(shell.menu[MenuItem::Option]);
}

TEST_F(ControllerTest, MenuStaysDisabledUntilTheFirstSynchronisation) {
  Controller& c = Make();
  c.FormCreate();
  loop.Advance(std::chrono::milliseconds(3000));
  EXPECT_FALSE(shell.menu[MenuItem::OpenVaneholdFolder]);
  EXPECT_TRUE(shell.menu[MenuItem::Option]);
}

TEST_F(ControllerTest, BalloonIsHiddenOnTheThirdTick) {
  Controller& c = Make();
  c.FormCreate();
  // The count is reset so the balloon stays up through two one-second ticks and is hidden on the
  // third, which also stops its timer.
  c.nBalloonHintCount = 0;
  loop.StartTimer(kTimerBalloonEnd, std::chrono::milliseconds(1000));
  loop.Advance(std::chrono::milliseconds(2000));
  EXPECT_EQ(shell.balloons_hidden, 0);
  loop.Advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(shell.balloons_hidden, 1);
  EXPECT_FALSE(loop.TimerActive(kTimerBalloonEnd));
}

TEST(ControllerMessages, ExitMessageEndsTheLoop) {
  test::TempDir dir;
  platform::EventLoop loop;
  test::RecordingShell shell;
  platform::NoopShellNotifier notifier;
  Controller c({dir.Path(), &shell, &loop, &notifier, dir.PathOf("busy"), {}});
  loop.SetMessageHandler([&](const platform::Message& m) { c.OnMessage(m); });
  // Posted from another thread while Run blocks on this one; Run returns 0 once the exit message
  // reaches OnMessage.
  std::thread poster([&] { loop.Post({WMUserExits}); });
  EXPECT_EQ(loop.Run(), 0);
  poster.join();
}

}  // namespace
}  // namespace vh::app
