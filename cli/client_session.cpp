/*
 * Builds the display-less client of one data folder and runs it until a stop signal or a shutdown
 * request. Open takes the per-folder instance lock and then sets up the log, the engine host, the
 * tray presenter fed by the host's events and a signal watcher. Once the engine has started, Open
 * also serves the command socket. Any failure returns nothing with exit_code set. Run and
 * RunBeside then wait on the host, and the destructor takes the parts down in a fixed order. Stop
 * signals are blocked in the threads and taken synchronously by one watcher thread, which turns
 * each into a host shutdown.
 */
#include "cli/client_session.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "cli/app_dir.h"
#include "cli/control_server.h"
#include "cli/run_command.h"
#include "platform/machine_identity.h"
#include "base/error_log.h"

namespace vh::cli {

namespace {

// SIGTERM and SIGINT end the loop; SIGUSR1 only wakes the waiting thread at shut-down.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSignals();
  // Threads inherit the mask, so threads started after this call never get these signals
  // asynchronously. sigwait also needs them blocked in order to take them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

class SignalWatcher {
 public:
  explicit SignalWatcher(std::function<void()> on_signal) : set_(StopSignals()) {
    BlockStopSignals();
    // Each SIGTERM or SIGINT calls on_signal again, so a second signal asks for a second shutdown.
    // SIGUSR1, which only the destructor sends, ends the loop.
    thread_ = std::thread([this, on_signal = std::move(on_signal)] {
      int signal = 0;
      while (sigwait(&set_, &signal) == 0) {
        if (signal == SIGUSR1) return;
        on_signal();
      }
    });
  }
  ~SignalWatcher() {
    // SIGUSR1 wakes sigwait so that the thread returns; without it, join would block for good.
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }

 private:
  sigset_t set_;
  std::thread thread_;
};

ClientSession::ClientSession(bool answer_yes) : shell_(answer_yes) {}

std::string IconPath() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, the bare file name is returned, which resolves against the
  // working directory.
  return ec ? std::string("VHFolder.ico") : (program.parent_path() / "VHFolder.ico").string();
}

std::unique_ptr<ClientSession> ClientSession::Open(const std::string& app_dir, bool answer_yes,
                                                   int& exit_code, presentation::Shell* shell,
                                                   PageOpener open_page, bool account_by_wizard,
                                                   app::WindowOpener open_window) {
  std::string runtime_dir = InstanceRuntimeDir(app_dir);
  if (runtime_dir.empty()) {
    exit_code = kExitFailure;  // the log says which folders were refused, and why
    return nullptr;
  }
  std::unique_ptr<ClientSession> session(new ClientSession(answer_yes));
  // The lock is taken before the log is configured, so a refused second client writes nothing into
  // this data folder.
  session->instance_ = platform::SingleInstance::Acquire(runtime_dir);
  if (!session->instance_) {
    exit_code = kExitAlreadyRunning;  // another client owns this data folder
    return nullptr;
  }
  session->runtime_dir_ = runtime_dir;

  base::ConfigureLog(app_dir + "/vanehold.log", false);
  // Following a sync run step by step, for support and for the convergence runs.
  if (const char* trace = std::getenv("VANEHOLD_TRACE"); trace != nullptr && *trace == '1')
    base::EnableTraceLog(true);
  ClientSession& s = *session;
  s.host_ = std::make_unique<app::EngineHost>(app::EngineHost::Setup{
      app_dir, runtime_dir + "/busy", IconPath(), &s.notifier_, [] { return platform::MachineKey(); }});
  app::EngineHost& host = *s.host_;
  s.presenter_ = std::make_unique<presentation::TrayPresenter>(
      shell != nullptr ? *shell : s.shell_, [&host](std::uint64_t id, bool yes) { host.api().AnswerQuestion(id, yes); });
  host.events().Subscribe([presenter = s.presenter_.get()](const app::ClientEvent& e) { presenter->OnEvent(e); });
  // A stop signal ends the host's run with kExitOk.
  s.signals_ = std::make_unique<SignalWatcher>([&host] { host.Shutdown(kExitOk); });

  app::StartDecision decision;
  try {
    decision = host.Create();
  } catch (const app::StartupError& e) {
    // Start-up errors go to the session's own headless shell even when a tray shell was given.
    s.shell_.ShowMessage(presentation::MessageKind::Error, "Vanehold", e.what());
    exit_code = kExitFailure;
    return nullptr;
  }
  s.decision_ = decision;
  // Without a wizard, any decision but Connect ends the start. WizardWelcome gets the no-account
  // text; every other decision gets the automatic-login text.
  if (decision != app::StartDecision::Connect && !account_by_wizard) {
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
  host.Start();
  // The command socket opens only after Start, so requests reach an engine that has already
  // started.
  s.control_ = ServeControlSocket(runtime_dir, host.api(), std::move(open_page), std::move(open_window));
  exit_code = kExitOk;
  return session;
}

ClientSession::~ClientSession() {
  // Requests under way finish first, then no signal may reach the engine while it is taken
  // down; it goes before what shows it.
  control_.reset();
  signals_.reset();
  host_.reset();
  presenter_.reset();
}

int ClientSession::Run(bool until_idle) {
  // With until_idle, Connect is given a three-second duration; otherwise it is given none, and
  // Wait returns on a signal or a shutdown.
  host_->Connect(until_idle ? std::optional<std::chrono::milliseconds>(std::chrono::seconds(3)) : std::nullopt);
  return host_->Wait();
}

int ClientSession::RunBeside(const std::function<void()>& run_ui, std::function<void()> end_ui,
                             bool connect_now) {
  if (connect_now) host_->Connect();
  int exit_code = kExitOk;
  // The engine's end closes the window loop through end_ui. exit_code is captured by reference and
  // read only after the join below.
  std::thread engine_end([this, &exit_code, end_ui = std::move(end_ui)] {
    exit_code = host_->Wait();
    end_ui();
  });
  run_ui();
  // When the window loop ends first, this shutdown makes the engine's Wait return so that the join
  // can finish.
  host_->Shutdown(kExitOk);  // the windows went first; the engine follows
  engine_end.join();
  return exit_code;
}

}  // namespace vh::cli
