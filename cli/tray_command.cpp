#include "cli/tray_command.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/client_session.h"
#include "cli/run_command.h"
#include "platform/user_folders.h"
#include "ui/tray_application.h"

namespace vh::cli {
namespace {

constexpr const char* kNoDisplay =
    "vanehold: no display to show the tray on. Run the client without one with \"vanehold run --headless\".";

// Starts the program again as it was started, now that the old instance has gone: the single
// instance lock is free and the new one finds no account.
int StartAgain(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);  // a blocked mask outlives execv
  const std::string program = platform::GetProgramPath();
  execv(program.c_str(), argv.data());
  std::fprintf(stderr, "vanehold: this computer is unlinked, but the program could not start again: %s\n",
               std::strerror(errno));
  return kExitUnlinked;
}

}  // namespace

int RunTray(const std::string& app_dir, int& argc, char** argv) {
  // Qt takes the arguments it knows out of argv.
  const std::vector<std::string> arguments(argv, argv + argc);
  // Qt starts threads of its own; the session's signal watcher must be the only taker.
  BlockStopSignals();
  std::unique_ptr<ui::TrayApplication> tray = ui::TrayApplication::Start(argc, argv, kNoDisplay, kExitNoDisplay);
  if (!tray) {
    std::fprintf(stderr, "%s\n", kNoDisplay);
    return kExitNoDisplay;
  }
  int exit_code = kExitOk;
  std::unique_ptr<ClientSession> session =
      ClientSession::Open(app_dir, false, exit_code, &tray->shell(),
                          [&tray](const std::string& page) { return tray->OpenPage(page); }, true,
                          [&tray](const app::ShellRequest& request) { return tray->OpenWindow(request); });
  if (!session) return exit_code;
  ClientSession& s = *session;
  tray->SetCommands(ui::CommandsOf(s.api(), [&s] { s.Shutdown(kExitOk); }));
  tray->SetWelcomeCommands({
      .sign_in = [&s](app::AccountForm form, app::Done<app::AccountOutcome> done) {
        s.api().SignIn(std::move(form), std::move(done));
      },
      .sign_up = [&s](app::AccountForm form, app::Done<app::AccountOutcome> done) {
        s.api().Register(std::move(form), std::move(done));
      },
      .send_folders = [&s](std::vector<app::ChosenFolder> folders,
                           app::Done<bool> done) { s.api().SendVaneholdFolder(std::move(folders), std::move(done)); },
      .forgot_password_link = [&s](app::Done<std::string> done) { s.api().ForgotPasswordLink(std::move(done)); },
      .program_folder = platform::GetAppFolder(),
  });
  // Without a working sign-in the wizard comes first; the client connects once it hands over.
  const bool signed_in = s.decision() == app::StartDecision::Connect;
  if (!signed_in) {
    tray->OpenWizard(s.decision() == app::StartDecision::WizardLogin ? presentation::woLogin : presentation::woWelcome,
                     s.StoredAccountName(), [&s](bool connected) {
                       if (connected)
                         s.Connect();
                       else
                         s.Shutdown(kExitOk);
                     });
  }
  const int ended = s.RunBeside([&tray] { tray->Exec(); }, [&tray] { tray->Quit(); }, signed_in);
  if (ended != kExitUnlinked) return ended;
  session.reset();
  tray.reset();
  return StartAgain(arguments);
}

}  // namespace vh::cli
