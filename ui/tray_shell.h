#pragma once

#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/shell_commands.h"
#include "presentation/shell.h"
#include "ui/centre_page.h"
#include "ui/link_editor.h"
#include "ui/service_centre.h"
#include "ui/share_file_window.h"
#include "ui/share_option_window.h"
#include "ui/tray_commands.h"
#include "ui/unshare_window.h"
#include "ui/welcome_commands.h"
#include "ui/welcome_wizard.h"

namespace vh::ui {

class ExitDialog;
class RecycleFilterDialog;

// The tray icon with its hint, balloon and menu. The engine's threads call the Shell side from
// anywhere: each call is handed to the GUI thread and returns at once.
class TrayShell : public QObject, public presentation::Shell {
  Q_OBJECT

 public:
  explicit TrayShell(QObject* parent = nullptr);
  ~TrayShell() override;

  // On the GUI thread, before the menu is used.
  void SetCommands(TrayCommands commands) { commands_ = std::move(commands); }
  // On the GUI thread, before a wizard opens.
  void SetWelcomeCommands(WelcomeCommands commands) { welcome_commands_ = std::move(commands); }
  // Opens the first-run wizard on `start`, or raises the one that is open (there is only ever
  // one). `answer` gets true when it hands over, false when the user gives up; nothing when it
  // is closed after a success.
  void OpenWizard(presentation::TWelcomeOperate start, const QString& account_name,
                  std::function<void(bool)> answer);
  // Opens the service centre on `page`, or switches the open centre to it.
  void OpenCentre(CentrePage page);
  // The windows the file manager's commands open: true for a command that has one here.
  static bool HasWindow(app::ShellCommand command);
  // Opens the command's window, or raises the one open (one of each kind).
  void OpenShellWindow(const app::ShellRequest& request);
  QWidget* friendWindow() const { return friend_window_; }
  ShareFileWindow* shareFileWindow() const { return share_file_window_; }
  LinkEditor* linkEditor() const { return link_editor_; }
  ShareOptionWindow* shareOptionWindow() const { return share_option_window_; }
  UnshareWindow* unshareWindow() const { return unshare_window_; }
  // Puts the icon in the tray; where the desktop has none, says so once (log and a message).
  void ShowInTray();

  void SetTrayIcon(presentation::TrayIcon icon) override;
  void SetTrayHint(const std::string& hint) override;
  void ShowBalloon(const std::string& title, const std::string& text) override;
  void HideBalloon() override;
  void SetMenuEnabled(presentation::MenuItem item, bool enabled) override;
  void ShowMessage(presentation::MessageKind kind, const std::string& caption,
                   const std::string& text) override;
  // Asked modally on the GUI thread; elsewhere nobody may wait for the user, so the answer is No.
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void SignInAgain(const std::string& account_name, std::function<void(bool)> answer) override;

  // What the tray shows now, on the GUI thread.
  QSystemTrayIcon& tray() { return tray_; }
  QMenu& menu() { return menu_; }
  presentation::TrayIcon picture() const { return picture_; }
  struct Balloon {
    QString title, text;
    bool shown = false;
  };
  const Balloon& balloon() const { return balloon_; }
  ServiceCentre* centre() const { return centre_; }
  WelcomeWizard* wizard() const { return wizard_; }

 Q_SIGNALS:
  // A Shell call has taken effect; emitted on the GUI thread.
  void applied();

 private:
  QAction* AddItem(const char* object_name, const char* caption);
  void BuildMenu();
  // Runs `change` on the GUI thread, after the calls handed over before it.
  void OnGuiThread(std::function<void()> change);
  void OnActivated(QSystemTrayIcon::ActivationReason reason);
  void ConfirmExit();
  void ShowMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                      const QString& object_name);

  QSystemTrayIcon tray_;
  QMenu menu_;
  std::map<presentation::MenuItem, QAction*> items_;
  std::map<presentation::TrayIcon, QIcon> pictures_;
  presentation::TrayIcon picture_ = presentation::TrayIcon::Disconnected;
  Balloon balloon_;
  TrayCommands commands_;
  QPointer<ExitDialog> exit_dialog_;
  QPointer<ServiceCentre> centre_;
  QPointer<QWidget> friend_window_;
  QPointer<ShareFileWindow> share_file_window_;
  QPointer<LinkEditor> link_editor_;
  QPointer<ShareOptionWindow> share_option_window_;
  QPointer<UnshareWindow> unshare_window_;
  // Made with the first centre and kept for the run, so the filter the user set stays in force.
  std::unique_ptr<RecycleFilterDialog> recycle_filter_;
  WelcomeCommands welcome_commands_;
  QPointer<WelcomeWizard> wizard_;
};

}  // namespace vh::ui
