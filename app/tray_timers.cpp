#include "app/controller.h"
#include "app/messages.h"

namespace vh::app {

namespace {
constexpr MenuItem kSessionItems[] = {
    MenuItem::BrowseOnVanehold, MenuItem::OpenVaneholdFolder, MenuItem::ViewPreviousVersions,
    MenuItem::Option,           MenuItem::SharedFolders,      MenuItem::SharedFiles,
    MenuItem::ServiceState,     MenuItem::RecycleBin};
}  // namespace

void Controller::OnTimer(int timer_id) {
  switch (timer_id) {
    case kTimerStartupAnimation:
    case kTimerDisconnectedAnimation:
      DisconnectedAnimationTick();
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
      loop().KillTimer(kTimerConnectRetry);
      StartCheckConnectThread();
      break;
    case kTimerBalloonEnd:
      if (++nBalloonHintCount % 3 == 0) {
        shell().HideBalloon();
        loop().KillTimer(kTimerBalloonEnd);
      }
      break;
    default:
      break;
  }
}

void Controller::DisconnectedAnimationTick() {
  ++nImageCount;
  shell().SetTrayIcon(nImageCount % 2 == 0 ? TrayIcon::Frame0 : TrayIcon::Disconnected);
}

void Controller::ConnectionStateTick() {
  if (bDisconnect) {
    loop().KillTimer(kTimerDisconnectedAnimation);
    loop().StartTimer(kTimerDisconnectedAnimation, std::chrono::milliseconds(500));
    shell().SetTrayHint(ProductLine() + "\nStatus:Connecting...");
    for (MenuItem item : kSessionItems) shell().SetMenuEnabled(item, false);
    return;
  }
  loop().KillTimer(kTimerDisconnectedAnimation);
  if (bFinishSync)
    for (MenuItem item : kSessionItems) shell().SetMenuEnabled(item, true);
}

}  // namespace vh::app
