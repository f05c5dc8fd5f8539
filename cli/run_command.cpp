#include "cli/run_command.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "app/controller.h"
#include "app/headless_shell.h"
#include "app/messages.h"
#include "cli/app_dir.h"
#include "platform/machine_identity.h"
#include "platform/single_instance.h"
#include "store/error_log.h"

namespace vh::cli {
namespace {

// SIGTERM and SIGINT end the loop; SIGUSR1 only wakes the waiting thread at shut-down.
class SignalWatcher {
 public:
  explicit SignalWatcher(std::function<void()> on_signal) {
    sigemptyset(&set_);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    thread_ = std::thread([this, on_signal = std::move(on_signal)] {
      int signal = 0;
      while (sigwait(&set_, &signal) == 0) {
        if (signal == SIGUSR1) return;
        on_signal();
      }
    });
  }
  ~SignalWatcher() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }

 private:
  sigset_t set_;
  std::thread thread_;
};

}  // namespace

int RunHeadless(const std::string& app_dir, bool until_idle) {
  std::string runtime_dir = InstanceRuntimeDir(app_dir);
  auto instance = platform::SingleInstance::Acquire(runtime_dir);
  if (!instance) return kExitAlreadyRunning;  // another client owns this data folder

  store::ConfigureLog(app_dir + "/vanehold.log", false);
  platform::EventLoop loop;
  app::HeadlessShell shell;
  platform::NoopShellNotifier notifier;
  app::Controller controller({app_dir, &shell, &loop, &notifier, runtime_dir + "/busy",
                              [] { return platform::MachineKey(); }});
  loop.SetMessageHandler([&](const platform::Message& m) { controller.OnMessage(m); });
  loop.SetTimerHandler([&](int id) { controller.OnTimer(id); });
  SignalWatcher signals([&controller] { controller.RequestShutdown(kExitOk); });
  if (until_idle) controller.QuitWhenIdleFor = std::chrono::seconds(3);

  app::StartDecision decision;
  try {
    decision = controller.FormCreate();
  } catch (const app::StartupError& e) {
    shell.ShowMessage(app::MessageKind::Error, "Vanehold", e.what());
    return kExitFailure;
  }
  if (decision != app::StartDecision::Connect) {
    shell.ShowMessage(app::MessageKind::Warning, "Vanehold",
                      decision == app::StartDecision::WizardWelcome
                          ? "No account is stored in " + app_dir +
                                ". Register with \"vanehold register\" or sign in with "
                                "\"vanehold signin\" first."
                          : "Login Automatically is off. Sign in with \"vanehold signin\" "
                            "to start.");
    return kExitNoAccount;
  }
  controller.StartCheckConnectThread();
  int code = loop.Run();
  controller.FormDestroy();
  return code;
}

}  // namespace vh::cli
