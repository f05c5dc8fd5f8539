/*
 * Runs the controller's event loop on a thread of its own and forwards the host's calls to it.
 * Create comes before Start, and Connect's work runs on the loop thread once it is posted. The
 * destructor ends the run and joins the thread before FormDestroy.
 */
#include "app/engine_host.h"

namespace vh::app {

// events_ and loop_ are declared before controller_, so they already exist when their addresses
// are handed over here.
EngineHost::EngineHost(Setup setup)
    : controller_(Controller::Environment{std::move(setup.app_path), &events_, &loop_, setup.notifier,
                                          std::move(setup.busy_marks_dir), std::move(setup.machine_key),
                                          std::move(setup.icon_path)}) {
  loop_.SetMessageHandler([this](const platform::Message& m) { controller_.OnMessage(m); });
  loop_.SetTimerHandler([this](int id) { controller_.OnTimer(id); });
}

EngineHost::~EngineHost() {
  Shutdown(0);  // a run still going ends here; its code is nobody's any more
  Wait();
  controller_.FormDestroy();
}

StartDecision EngineHost::Create() { return controller_.FormCreate(); }

void EngineHost::Start() {
  if (!engine_.joinable()) engine_ = std::thread([this] { exit_code_ = loop_.Run(); });
}

void EngineHost::Connect(std::optional<std::chrono::milliseconds> quit_when_idle_for) {
  controller_.RunOnLoop([this, quit_when_idle_for] {
    controller_.QuitWhenIdleFor = quit_when_idle_for;
    controller_.StartCheckConnectThread();
  });
}

int EngineHost::Wait() {
  if (engine_.joinable()) engine_.join();
  return exit_code_;
}

void EngineHost::Shutdown(int exit_code) { controller_.RequestShutdown(exit_code); }

}  // namespace vh::app
