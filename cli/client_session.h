#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/client_api.h"
#include "app/engine_host.h"
#include "cli/control_server.h"
#include "platform/command_socket.h"
#include "platform/shell_notifier.h"
#include "platform/single_instance.h"
#include "presentation/headless_shell.h"
#include "presentation/tray_presenter.h"

namespace vh::cli {

class SignalWatcher;

// The client of one data folder without a display: the instance lock, the engine on its own
// thread after FormCreate, the headless shell showing its events and the command socket giving
// it commands. SIGTERM and SIGINT end whatever it runs.
class ClientSession {
 public:
  // Nothing when the client cannot start, with `exit_code` telling why: another client holds
  // the data folder (nothing written), start-up failed, or no account is stored (both told on
  // standard error).
  // `shell` shows the engine's events (the tray); without one they go to the log. Start-up
  // failures always go to standard error and the log. `open_page` opens the service centre for
  // the command channel's "open" (the tray's), `open_window` the windows of the file manager's
  // commands; without them the client has no windows.
  // With `account_by_wizard`, a client without a working sign-in starts all the same and waits
  // for Connect: the caller's wizard gets the account first (see decision()).
  static std::unique_ptr<ClientSession> Open(const std::string& app_dir, bool answer_yes,
                                             int& exit_code, presentation::Shell* shell = nullptr,
                                             PageOpener open_page = {}, bool account_by_wizard = false,
                                             app::WindowOpener open_window = {});
  ~ClientSession();

  app::ClientApi& api() { return host_->api(); }
  // Connect, or sign in first (only with a wizard).
  app::StartDecision decision() const { return decision_; }
  std::string StoredAccountName() { return host_->StoredAccountName(); }
  // The folder of this data folder's run-time files.
  const std::string& RuntimeDir() const { return runtime_dir_; }

  // Runs the start-up chain and the engine until a signal or the controller's quit; with
  // `until_idle`, until the first synchronisation has completed and the engine is idle.
  int Run(bool until_idle);
  // Runs the start-up chain and the engine beside a window loop: `run_ui` runs it on the calling
  // thread, `end_ui` (any thread) ends it when the engine's run ends.
  // Unless `connect_now`, the start-up chain waits for Connect.
  int RunBeside(const std::function<void()>& run_ui, std::function<void()> end_ui, bool connect_now = true);
  // From any thread: runs the start-up chain (once the wizard has signed in).
  void Connect() { host_->Connect(); }
  // Ends the run from any thread, as a signal does.
  void Shutdown(int exit_code) { host_->Shutdown(exit_code); }

 private:
  explicit ClientSession(bool answer_yes);

  app::StartDecision decision_ = app::StartDecision::Connect;
  std::optional<platform::SingleInstance> instance_;
  std::string runtime_dir_;
  presentation::HeadlessShell shell_;
  platform::NoopShellNotifier notifier_;
  std::unique_ptr<app::EngineHost> host_;
  std::unique_ptr<presentation::TrayPresenter> presenter_;
  std::unique_ptr<SignalWatcher> signals_;
  std::unique_ptr<platform::CommandSocketServer> control_;
};

// Blocks SIGTERM and SIGINT in the calling thread and every thread it starts afterwards, so that
// only the session's watcher takes them; called before a library starts threads of its own.
void BlockStopSignals();

// The icon named in each backup folder's Desktop.ini, beside the program.
std::string IconPath();

}  // namespace vh::cli
