#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/shell_commands.h"
#include "presentation/shell.h"
#include "presentation/welcome_flow.h"
#include "ui/tray_commands.h"
#include "ui/welcome_commands.h"

class QApplication;

namespace vh::ui {

class TrayShell;

// True when the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool DisplayNamed();

// Qt's application on the display with the tray shell; made on the thread that runs its loop.
class TrayApplication {
 public:
  // Nothing when no display is named. When one is named but Qt's platform cannot start on it,
  // Qt ends the process: `no_display` is written to standard error first and the exit code is
  // `no_display_exit_code`.
  static std::unique_ptr<TrayApplication> Start(int& argc, char** argv, const char* no_display,
                                                int no_display_exit_code);
  ~TrayApplication();

  // What the engine's events are shown on.
  presentation::Shell& shell();
  // Before Exec.
  void SetCommands(TrayCommands commands);
  void SetWelcomeCommands(WelcomeCommands commands);
  // From any thread: opens the first-run wizard for a client without a working sign-in.
  // `answer` (on the GUI thread) gets true when the user signed in, false when the user gave up.
  void OpenWizard(presentation::TWelcomeOperate start, const std::string& account_name,
                  std::function<void(bool)> answer);
  // From any thread: opens the service centre on the page named as ui::PageName names it;
  // false, changing nothing, for a name of no page.
  bool OpenPage(const std::string& page_name);
  // From any thread: opens the window of a file manager's command; false for a command whose
  // window is not part of the client.
  bool OpenWindow(const app::ShellRequest& request);
  // Runs the GUI loop until Quit.
  void Exec();
  // From any thread; ends Exec, also when called before it runs.
  void Quit();

 private:
  TrayApplication() = default;

  std::unique_ptr<QApplication> app_;
  std::unique_ptr<TrayShell> shell_;
};

}  // namespace vh::ui
