#pragma once

namespace vh::app {

// The controller's private messages; background threads post them to report the end of a step.
enum ControllerMessage : int {
  WMUserExits = 0x502,
  WMUserConnected = 0x503,
  WMUserDisConnected = 0x504,
  WMUserGetXml = 0x505,
  WMUserFinishSync = 0x506,
  WMUserGetReportDate = 0x507,
  WMUserInternetQuery = 0x508,
  WMUserWatcherChange = 0x509,  // a directory watcher has changes to deliver
  WMUserRunTask = 0x50A,        // a task handed to the loop thread (Controller::RunOnLoop)
};

// The controller's timers.
enum ControllerTimer : int {
  kTimerProgressMonitor = 1003,   // 100 ms, from the first completed synchronisation
  kTimerChangeIntake = 1004,      // 10 ms, from the first completed synchronisation
  kTimerStartupAnimation = 1005,  // 500 ms, until the first completed synchronisation
  kTimerBalloonEnd = 1006,        // 1 s, hides the completion balloon on its third tick
  kTimerDisconnectedAnimation = 1009,  // 500 ms, while the probe finds the service unreachable
  kTimerConnectionState = 1010,   // 1 s, for the whole run
  kTimerRescan = 1011,            // rescans folders whose watchers lost changes
  kTimerConnectRetry = 1012,      // once: checks the connection again after a sign-in that failed
                                  // to arrive, or while the proxy setting cannot be used
};

}  // namespace vh::app
