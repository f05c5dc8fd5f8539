#include "cli/client_session.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "app/messages.h"
#include "cli/app_dir.h"
#include "cli/run_command.h"
#include "platform/machine_identity.h"
#include "base/error_log.h"

namespace vh::cli {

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

ClientSession::ClientSession(bool answer_yes) : shell_(answer_yes) {}

std::unique_ptr<ClientSession> ClientSession::Open(const std::string& app_dir, bool answer_yes,
                                                   int& exit_code) {
  std::string runtime_dir = InstanceRuntimeDir(app_dir);
  if (runtime_dir.empty()) {
    exit_code = kExitFailure;  // the log says which folders were refused, and why
    return nullptr;
  }
  std::unique_ptr<ClientSession> session(new ClientSession(answer_yes));
  session->instance_ = platform::SingleInstance::Acquire(runtime_dir);
  if (!session->instance_) {
    exit_code = kExitAlreadyRunning;  // another client owns this data folder
    return nullptr;
  }

  base::ConfigureLog(app_dir + "/vanehold.log", false);
  // Following a sync run step by step, for support and for the convergence runs.
  if (const char* trace = std::getenv("VANEHOLD_TRACE"); trace != nullptr && *trace == '1')
    base::EnableTraceLog(true);
  ClientSession& s = *session;
  s.controller_ = std::make_unique<app::Controller>(app::Controller::Environment{
      app_dir, &s.events_, &s.loop_, &s.notifier_, runtime_dir + "/busy",
      [] { return platform::MachineKey(); }});
  app::Controller& controller = *s.controller_;
  s.presenter_ = std::make_unique<presentation::TrayPresenter>(s.shell_, [&controller](std::uint64_t id, bool yes) {
    controller.RunOnLoop([&controller, id, yes] { controller.AnswerQuestion(id, yes); });
  });
  s.events_.Subscribe([presenter = s.presenter_.get()](const app::ClientEvent& e) { presenter->OnEvent(e); });
  s.loop_.SetMessageHandler([&controller](const platform::Message& m) { controller.OnMessage(m); });
  s.loop_.SetTimerHandler([&controller](int id) { controller.OnTimer(id); });
  s.signals_ = std::make_unique<SignalWatcher>([&controller] { controller.RequestShutdown(kExitOk); });

  app::StartDecision decision;
  try {
    decision = controller.FormCreate();
  } catch (const app::StartupError& e) {
    s.shell_.ShowMessage(presentation::MessageKind::Error, "Vanehold", e.what());
    exit_code = kExitFailure;
    return nullptr;
  }
  if (decision != app::StartDecision::Connect) {
    s.shell_.ShowMessage(presentation::MessageKind::Warning, "Vanehold",
                         decision == app::StartDecision::WizardWelcome
                             ? "No account is stored in " + app_dir +
                                   ". Register with \"vanehold register\" or sign in with "
                                   "\"vanehold signin\" first."
                             : "Login Automatically is off. Sign in with \"vanehold signin\", "
                               "which turns it on, to start.");
    exit_code = kExitNoAccount;
    return nullptr;
  }
  exit_code = kExitOk;
  return session;
}

ClientSession::~ClientSession() {
  if (controller_) controller_->FormDestroy();
  controller_.reset();
  signals_.reset();
}

int ClientSession::Run(bool until_idle) {
  if (until_idle) controller_->QuitWhenIdleFor = std::chrono::seconds(3);
  controller_->StartCheckConnectThread();
  return loop_.Run();
}

}  // namespace vh::cli
