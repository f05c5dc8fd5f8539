/*
 * Sends each tray timer tick to its handler by timer id. ConnectionStateTick keeps the
 * disconnected animation running only while `flags.disconnected` is set, and publishes the
 * matching connection state.
 */
#include "app/controller.h"
#include "app/messages.h"

namespace vh::app {

void Controller::OnTimer(int timer_id) {
  switch (timer_id) {
    case kTimerStartupAnimation:
    case kTimerDisconnectedAnimation:
      Publish(AnimationTick{});
      break;
    case kTimerConnectionState:
      ConnectionStateTick();
      break;
    case kTimerProgressMonitor:
      TaskMonitorTimer();
      break;
    case kTimerChangeIntake:
      ChangeIntakeTimer();
      break;
    case kTimerRescan:
      RescanDegradedFolders();
      break;
    case kTimerConnectRetry:
      // The retry timer is killed before the check thread starts, so one expiry starts at most one
      // check.
      loop().KillTimer(kTimerConnectRetry);
      StartCheckConnectThread();
      break;
    case kTimerBalloonEnd:
      // The counter is not reset here. The completion expires on each tick that makes it a
      // multiple of three, which is the third tick when it starts at 0.
      if (++completion_shown_seconds % 3 == 0) {
        Publish(CompletionExpired{});
        loop().KillTimer(kTimerBalloonEnd);
      }
      break;
    default:
      break;
  }
}

void Controller::ConnectionStateTick() {
  if (flags.disconnected) {
    // Killing the timer before starting it restarts the 500 ms animation period instead of
    // stacking a second timer.
    loop().KillTimer(kTimerDisconnectedAnimation);
    loop().StartTimer(kTimerDisconnectedAnimation, std::chrono::milliseconds(500));
    Publish(ConnectionChanged{Connection::kOffline, {}});
    return;
  }
  loop().KillTimer(kTimerDisconnectedAnimation);
  Publish(ConnectionChanged{Connection::kOnline, {}});
}

}  // namespace vh::app
