/*
 * Starts Qt's GUI application for the tray client and hands requests from other threads to its
 * event loop. Start first checks the environment for a display. While QApplication is being built,
 * a temporary message handler turns a fatal Qt message into the caller's text and exit code, and
 * the previous handler is put back right after. Start then sets the application-wide names, the
 * window icon and the rule against quitting on the last window, and makes the TrayShell.
 * OpenWizard, OpenPage, OpenWindow and Quit queue their work onto the GUI thread and return at
 * once, and Exec shows the tray and runs the loop.
 */
#include "ui/tray_application.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "ui/centre_page.h"
#include "ui/picture_pack.h"
#include "ui/tray_shell.h"

namespace vh::ui {
namespace {

// What the platform's failure says and exits with; Qt ends the process through qFatal then.
const char* g_no_display = "";
int g_no_display_exit_code = 1;
// Handler in place before Start ran: non-fatal messages are passed to it, and Start puts it back
// once QApplication exists.
QtMessageHandler g_previous_handler = nullptr;

// A fatal message ends the process here through std::_Exit, which skips atexit handlers and static
// destructors, so Qt's own abort after qFatal is never reached.
void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (g_previous_handler)
      g_previous_handler(type, context, text);
    else
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    return;
  }
  std::fprintf(stderr, "%s\n", g_no_display);
  std::_Exit(g_no_display_exit_code);
}

}  // namespace

// A variable that is set but holds nothing counts as unset, so it names no display.
bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::unique_ptr<TrayApplication> TrayApplication::Start(int& argc, char** argv, const char* no_display,
                                                        int no_display_exit_code) {
  // With no display, no handler is installed and no Qt object is made.
  if (!DisplayNamed()) return nullptr;
  g_no_display = no_display;
  g_no_display_exit_code = no_display_exit_code;
  // The handler covers only QApplication's construction, where the platform plugin is loaded and
  // can fail.
  g_previous_handler = qInstallMessageHandler(OnStartMessage);
  std::unique_ptr<TrayApplication> tray(new TrayApplication());
  tray->app_ = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(g_previous_handler);

  QApplication::setApplicationName(QStringLiteral("Vanehold"));
  QApplication::setDesktopFileName(QStringLiteral("vanehold"));
  QApplication::setWindowIcon(TrayPictureIcon(presentation::TrayIcon::Connected));
  // The client lives in the tray: closing its last message box must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  tray->shell_ = std::make_unique<TrayShell>();
  return tray;
}

// Destroys the shell and its windows while QApplication still exists; reverse member order would
// also destroy shell_ before app_.
TrayApplication::~TrayApplication() { shell_.reset(); }

presentation::Shell& TrayApplication::shell() { return *shell_; }

void TrayApplication::SetCommands(TrayCommands commands) { shell_->SetCommands(std::move(commands)); }

void TrayApplication::SetWelcomeCommands(WelcomeCommands commands) {
  shell_->SetWelcomeCommands(std::move(commands));
}

void TrayApplication::OpenWizard(presentation::TWelcomeOperate start, const std::string& account_name,
                                 std::function<void(bool)> answer) {
  // The account name becomes a QString on the caller's thread, and the queued lambda runs on the
  // shell's thread.
  TrayShell* shell = shell_.get();
  QMetaObject::invokeMethod(
      shell,
      [shell, start, name = QString::fromStdString(account_name), answer = std::move(answer)]() mutable {
        shell->OpenWizard(start, name, std::move(answer));
      },
      Qt::QueuedConnection);
}

bool TrayApplication::OpenPage(const std::string& page_name) {
  // The name is checked on the calling thread, so an unknown name returns false without queuing
  // anything.
  const std::optional<CentrePage> page = PageNamed(QString::fromStdString(page_name));
  if (!page) return false;
  TrayShell* shell = shell_.get();
  QMetaObject::invokeMethod(shell, [shell, page] { shell->OpenCentre(*page); }, Qt::QueuedConnection);
  return true;
}

bool TrayApplication::OpenWindow(const app::ShellRequest& request) {
  if (!TrayShell::HasWindow(request.command)) return false;
  TrayShell* shell = shell_.get();
  QMetaObject::invokeMethod(shell, [shell, request] { shell->OpenShellWindow(request); }, Qt::QueuedConnection);
  return true;
}

void TrayApplication::Exec() {
  shell_->ShowInTray();
  QApplication::exec();
}

// Queued on app_, so the exit runs once the loop is running; a call made before Exec waits in the
// queue and ends Exec as soon as it starts.
void TrayApplication::Quit() {
  // Not quit(): that first asks every window to close, and a window that asks the user first
  // (the wizard) would keep a client whose run has ended waiting for an answer.
  QMetaObject::invokeMethod(app_.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace vh::ui
