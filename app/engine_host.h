#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/client_api.h"
#include "app/client_events.h"
#include "app/controller.h"
#include "platform/event_loop.h"
#include "platform/shell_notifier.h"

namespace vh::app {

// The engine on a thread of its own: the controller with its event loop, the events it
// publishes and the API that reaches it. Whoever shows the client (a window, the headless log,
// the command line) subscribes to the events and gives commands through the API.
class EngineHost {
 public:
  struct Setup {
    std::string app_path;
    std::string busy_marks_dir;
    std::string icon_path;
    platform::ShellNotifier* notifier = nullptr;
    std::function<std::string()> machine_key;
  };

  explicit EngineHost(Setup setup);
  // Ends the run, waits for the engine's thread, then releases the shared state.
  ~EngineHost();
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  ClientEvents& events() { return events_; }
  ClientApi& api() { return api_; }

  // FormCreate, on the calling thread before the engine's loop runs; throws StartupError.
  StartDecision Create();
  // The account stored in the configuration, as Create read it; empty when none.
  std::string StoredAccountName() { return controller_.IdentitySnapshot().account_name; }
  // Starts the engine's thread, which runs the loop until the run ends.
  void Start();
  // The start-up chain: connectivity check, sign-in, index, reconciliation, engine. With
  // `quit_when_idle_for`, the run ends once the first synchronisation has completed and the
  // engine has been idle that long.
  void Connect(std::optional<std::chrono::milliseconds> quit_when_idle_for = std::nullopt);
  // Waits until the run ends; its exit code.
  int Wait();
  // Ends the run from any thread.
  void Shutdown(int exit_code);

 private:
  ClientEvents events_;
  platform::EventLoop loop_;
  Controller controller_;
  ClientApi api_{controller_};
  std::thread engine_;
  int exit_code_ = 0;
};

}  // namespace vh::app
