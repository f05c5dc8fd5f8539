#include "cli/tray_command.h"

#include <cstdio>

#include "cli/client_session.h"
#include "cli/run_command.h"
#include "ui/tray_application.h"

namespace vh::cli {
namespace {

constexpr const char* kNoDisplay =
    "vanehold: no display to show the tray on. Run the client without one with \"vanehold run --headless\".";

}  // namespace

int RunTray(const std::string& app_dir, int& argc, char** argv) {
  // Qt starts threads of its own; the session's signal watcher must be the only taker.
  BlockStopSignals();
  std::unique_ptr<ui::TrayApplication> tray = ui::TrayApplication::Start(argc, argv, kNoDisplay, kExitNoDisplay);
  if (!tray) {
    std::fprintf(stderr, "%s\n", kNoDisplay);
    return kExitNoDisplay;
  }
  int exit_code = kExitOk;
  std::unique_ptr<ClientSession> session = ClientSession::Open(app_dir, false, exit_code, &tray->shell());
  if (!session) return exit_code;
  ClientSession& s = *session;
  tray->SetCommands({[&s](app::Done<std::string> done) { s.api().SiteLink(std::move(done)); },
                     [&s] { s.Shutdown(kExitOk); },
                     [&s](app::Done<app::ClientStatus> done) { s.api().Status(std::move(done)); }});
  return s.RunBeside([&tray] { tray->Exec(); }, [&tray] { tray->Quit(); });
}

}  // namespace vh::cli
