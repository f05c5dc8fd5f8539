#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/client_events.h"
#include "app/controller.h"
#include "platform/event_loop.h"
#include "presentation/headless_shell.h"
#include "presentation/tray_presenter.h"
#include "platform/shell_notifier.h"
#include "platform/single_instance.h"

namespace vh::cli {

class SignalWatcher;

// The client of one data folder without a display: the instance lock, the shell, the event
// loop and the controller after FormCreate. SIGTERM and SIGINT end whatever it runs.
class ClientSession {
 public:
  // Nothing when the client cannot start, with `exit_code` telling why: another client holds
  // the data folder (nothing written), start-up failed, or no account is stored (both told on
  // standard error).
  static std::unique_ptr<ClientSession> Open(const std::string& app_dir, bool answer_yes,
                                             int& exit_code);
  ~ClientSession();

  app::Controller& controller() { return *controller_; }
  presentation::HeadlessShell& shell() { return shell_; }
  platform::ShellNotifier& notifier() { return notifier_; }

  // Runs the start-up chain and the engine until a signal or the controller's quit; with
  // `until_idle`, until the first synchronisation has completed and the engine is idle.
  int Run(bool until_idle);

 private:
  explicit ClientSession(bool answer_yes);

  std::optional<platform::SingleInstance> instance_;
  platform::EventLoop loop_;
  app::ClientEvents events_;
  presentation::HeadlessShell shell_;
  std::unique_ptr<presentation::TrayPresenter> presenter_;
  platform::NoopShellNotifier notifier_;
  std::unique_ptr<app::Controller> controller_;
  std::unique_ptr<SignalWatcher> signals_;
};

}  // namespace vh::cli
