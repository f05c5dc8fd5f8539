/*
 * Puts the client on the desktop's system tray: the icon and its animation frames, the tooltip,
 * balloon notices, the context menu, message boxes and the windows opened by the menu and by shell
 * commands. Engine calls such as SetTrayIcon, ShowBalloon and ShowMessage go through OnGuiThread,
 * which queues each change onto the shell's thread and emits applied() after it runs. Windows are
 * created on demand and delete themselves when closed. A second request for a window raises the
 * open one, or replaces it when the request names another path. Menu items start disabled except
 * the options item, and the enabled state of the folders item also gates tray clicks and the
 * centre's synchronised pages.
 */
#include "ui/tray_shell.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "base/error_log.h"
#include "presentation/headless_shell.h"
#include "presentation/notice_texts.h"
#include "ui/exit_dialog.h"
#include "ui/friend_window.h"
#include "ui/open_site_link.h"
#include "ui/picture_pack.h"
#include "ui/recycle_filter_dialog.h"

namespace vh::ui {
namespace {

// Any item without a page of its own, the folders item among them, opens the folders page.
CentrePage CentrePageOf(presentation::MenuItem item) {
  using presentation::MenuItem;
  switch (item) {
    case MenuItem::ViewPreviousVersions: return CentrePage::Versions;
    case MenuItem::RecycleBin: return CentrePage::Recycle;
    case MenuItem::SharedFolders: return CentrePage::ShareFolders;
    case MenuItem::SharedFiles: return CentrePage::ShareFiles;
    case MenuItem::Option: return CentrePage::Option;
    case MenuItem::ServiceState: return CentrePage::About;
    default: return CentrePage::VHFolder;
  }
}

using presentation::MenuItem;
using presentation::TrayIcon;

// The desktop notification goes when the engine's balloon timer ends it, three seconds after it
// was shown; Qt has no call to take a shown one back, so it is shown for that long.
constexpr int kBalloonShownMs = 3000;

// Every picture is loaded once in the constructor, so SetTrayIcon swaps cached icons instead of
// drawing new ones.
constexpr TrayIcon kPictures[] = {TrayIcon::Connected, TrayIcon::Disconnected, TrayIcon::Frame0,
                                  TrayIcon::Frame1,    TrayIcon::Frame2,       TrayIcon::Frame3,
                                  TrayIcon::Frame4};

// The return after the switch covers a value outside the three listed kinds.
QMessageBox::Icon IconOf(presentation::MessageKind kind) {
  switch (kind) {
    case presentation::MessageKind::Information: return QMessageBox::Information;
    case presentation::MessageKind::Warning: return QMessageBox::Warning;
    case presentation::MessageKind::Error: return QMessageBox::Critical;
  }
  return QMessageBox::Information;
}

}  // namespace

// The icon is set from picture_'s starting value before the menu exists, and the menu is attached
// to the tray only after BuildMenu has filled it.
TrayShell::TrayShell(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("trayShell"));
  for (TrayIcon picture : kPictures) pictures_[picture] = TrayPictureIcon(picture);
  tray_.setObjectName(QStringLiteral("trayIcon"));
  tray_.setIcon(pictures_[picture_]);
  BuildMenu();
  tray_.setContextMenu(&menu_);
  connect(&tray_, &QSystemTrayIcon::activated, this, &TrayShell::OnActivated);
}

// Windows already closed have deleted themselves, so only those the pointers still hold are
// deleted here.
TrayShell::~TrayShell() {
  if (exit_dialog_) delete exit_dialog_.data();
  if (centre_) delete centre_.data();
  if (friend_window_) delete friend_window_.data();
  if (share_file_window_) delete share_file_window_.data();
  if (link_editor_) delete link_editor_.data();
}

QAction* TrayShell::AddItem(const char* object_name, const char* caption) {
  QAction* action = menu_.addAction(QString::fromLatin1(caption));
  action->setObjectName(QString::fromLatin1(object_name));
  return action;
}

void TrayShell::BuildMenu() {
  menu_.setObjectName(QStringLiteral("PM1"));
  // Each opens the service centre on its page.
  auto page = [this](MenuItem item, const char* object_name, const char* caption) {
    QAction* action = AddItem(object_name, caption);
    items_[item] = action;
    // Each action captures its own item by value, so it opens the page it was made for.
    connect(action, &QAction::triggered, this, [this, item] { OpenCentre(CentrePageOf(item)); });
  };
  items_[MenuItem::BrowseOnVanehold] = AddItem("mniBrowseOnVanehold", "Browse on Vanehold Website...");
  // commands_ is read at click time, not when the menu is built, so SetCommands may come after the
  // constructor.
  connect(items_[MenuItem::BrowseOnVanehold], &QAction::triggered, this, [this] { OpenSiteLink(commands_.site_link); });
  menu_.addSeparator();
  page(MenuItem::OpenVaneholdFolder, "mniOpenVaneholdFolder", "Vanehold Folders");
  page(MenuItem::ViewPreviousVersions, "mniViewPreviousVersions", "Versions Management");
  page(MenuItem::RecycleBin, "mniRecycleBin", "Undelete Files");
  menu_.addSeparator();
  page(MenuItem::SharedFolders, "mniSharedFolders", "Shared Folders");
  page(MenuItem::SharedFiles, "mniSharedFiles", "Shared Files");
  menu_.addSeparator();
  // Support calls the free function OpenSupportMail directly and needs no command from commands_.
  connect(AddItem("mniSupport", "Support"), &QAction::triggered, this, &OpenSupportMail);
  connect(AddItem("mniHelp", "Help"), &QAction::triggered, this, [this] { OpenSiteLink(commands_.help_link); });
  menu_.addSeparator();
  page(MenuItem::Option, "mniOption", "Option...");
  page(MenuItem::ServiceState, "mniServiceState", "Service State ...");
  menu_.addSeparator();
  connect(AddItem("mniExitVaneHold", "Exit"), &QAction::triggered, this, &TrayShell::ConfirmExit);

  // As at start: only the options until the client has a session.
  for (auto& [item, action] : items_) action->setEnabled(item == MenuItem::Option);
}

// Without a tray the icon stays hidden, and the same explanation goes both to the info log and to
// a message box.
void TrayShell::ShowInTray() {
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_.show();
    return;
  }
  static constexpr const char* kNoTray =
      "This desktop has no system tray, so Vanehold shows no icon. It keeps backing up your folders; "
      "\"vanehold status\" tells what it does.";
  base::WriteInfoLog("Tray", kNoTray);
  ShowMessageBox(QMessageBox::Information, QStringLiteral("Vanehold"), QString::fromLatin1(kNoTray),
                 QStringLiteral("noTrayMessage"));
}

// Each change runs later on this object's thread, and applied() is emitted right after that change
// has run.
void TrayShell::OnGuiThread(std::function<void()> change) {
  QMetaObject::invokeMethod(
      this,
      [this, change = std::move(change)] {
        change();
        Q_EMIT applied();
      },
      Qt::QueuedConnection);
}

void TrayShell::SetTrayIcon(TrayIcon icon) {
  OnGuiThread([this, icon] {
    // Asking for the icon already shown changes nothing. For example, SetTrayIcon(Frame1) twice in
    // a row sets the icon once.
    if (icon == picture_) return;
    picture_ = icon;
    tray_.setIcon(pictures_[icon]);
  });
}

void TrayShell::SetTrayHint(const std::string& hint) {
  OnGuiThread([this, hint = QString::fromStdString(hint)] { tray_.setToolTip(hint); });
}

void TrayShell::ShowBalloon(const std::string& title, const std::string& text) {
  OnGuiThread([this, title = QString::fromStdString(title), text = QString::fromStdString(text)] {
    // The notice is recorded even while the tray icon is hidden, but nothing appears on screen
    // then.
    balloon_ = {title, text, true};
    if (tray_.isVisible()) tray_.showMessage(title, text, QSystemTrayIcon::Information, kBalloonShownMs);
  });
}

void TrayShell::HideBalloon() {
  // Only the record is cleared; a notification already on screen stays until its three seconds
  // end.
  OnGuiThread([this] { balloon_.shown = false; });
}

void TrayShell::SetMenuEnabled(MenuItem item, bool enabled) {
  // Only items that BuildMenu stored in items_ can be switched on or off here.
  OnGuiThread([this, item, enabled] { items_.at(item)->setEnabled(enabled); });
}

void TrayShell::ShowMessage(presentation::MessageKind kind, const std::string& caption,
                            const std::string& text) {
  OnGuiThread([this, kind, caption, text] {
    // Logged on the GUI thread before the box appears.
    presentation::LogMessage(kind, caption, text);
    ShowMessageBox(IconOf(kind), QString::fromStdString(caption), QString::fromStdString(text),
                   QStringLiteral("messageBox"));
  });
}

bool TrayShell::AskYesNo(const std::string& caption, const std::string& text) {
  // A modal box can only run on the GUI thread, so from any other thread the question is logged
  // and answered No.
  if (QThread::currentThread() != thread()) {
    presentation::LogQuestion(caption, text, false);
    return false;
  }
  // Blocks in a nested event loop until the user answers; No is the default button.
  return QMessageBox::question(nullptr, QString::fromStdString(caption), QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TrayShell::SignInAgain(const std::string& account_name, std::function<void(bool)> answer) {
  OnGuiThread([this, name = QString::fromStdString(account_name), answer = std::move(answer)]() mutable {
    OpenWizard(presentation::woLogin, name, std::move(answer));
  });
}

void TrayShell::OpenWizard(presentation::TWelcomeOperate start, const QString& account_name,
                           std::function<void(bool)> answer) {
  // A second request while the wizard is open only raises it; the new answer is dropped and never
  // called.
  if (wizard_) {
    wizard_->raise();
    wizard_->activateWindow();
    return;
  }
  base::WriteInfoLog("Wizard", start == presentation::woLogin ? "the first-run wizard opened on its login page"
                                                               : "the first-run wizard opened on its welcome page");
  wizard_ = new WelcomeWizard(welcome_commands_, start, account_name);
  wizard_->setAttribute(Qt::WA_DeleteOnClose);
  // Shared so both signal lambdas call one function object. An empty answer is skipped, and each
  // emission of either signal calls it again.
  auto shared = std::make_shared<std::function<void(bool)>>(std::move(answer));
  connect(wizard_, &WelcomeWizard::userConnected, this, [shared] {
    if (*shared) (*shared)(true);
  });
  connect(wizard_, &WelcomeWizard::userExits, this, [shared] {
    if (*shared) (*shared)(false);
  });
  wizard_->show();
  wizard_->raise();
  wizard_->activateWindow();
}

void TrayShell::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  // Only a click or double-click opens the centre; the context-menu click is left to the menu.
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
  // Disabled until the first synchronisation and while the service is out of reach.
  if (!items_.at(MenuItem::OpenVaneholdFolder)->isEnabled()) return;
  // An open centre keeps its current page; only a newly made one starts on the folders page.
  if (centre_) {
    centre_->showNormal();
    centre_->raise();
  } else {
    OpenCentre(CentrePage::VHFolder);
  }
}

void TrayShell::OpenCentre(CentrePage page) {
  if (!centre_) {
    // The recycle filter dialog belongs to the shell rather than the centre, so its settings
    // survive closing and reopening the centre.
    centre_ = new ServiceCentre();
    centre_->setAttribute(Qt::WA_DeleteOnClose);
    centre_->SetCommands(commands_);
    if (!recycle_filter_) recycle_filter_ = std::make_unique<RecycleFilterDialog>();
    centre_->SetRecycleFilter(recycle_filter_.get());
    centre_->RefreshStatus();
  }
  // The pages that read the synchronised tables open once the first synchronisation has
  // finished, which is when the menu offers them.
  centre_->SetFirstSyncFinished(items_.at(MenuItem::OpenVaneholdFolder)->isEnabled());
  centre_->SwitchTo(page);
  centre_->showNormal();
  centre_->raise();
}

// Must cover every command OpenShellWindow acts on, since OpenWindow queues only the commands this
// accepts.
bool TrayShell::HasWindow(app::ShellCommand command) {
  switch (command) {
    case app::ShellCommand::kFriend:
    case app::ShellCommand::kFolderShare:
    case app::ShellCommand::kFolderShareOption:
    case app::ShellCommand::kUnFolderShare:
    case app::ShellCommand::kShowShareFile:
    case app::ShellCommand::kFileShare:
      return true;
    default:
      return false;
  }
}

namespace {

void Raise(QWidget* window) {
  window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace

void TrayShell::OpenShellWindow(const app::ShellRequest& request) {
  switch (request.command) {
    case app::ShellCommand::kFriend:
      if (!friend_window_) {
        friend_window_ = new FriendWindow(commands_);
        friend_window_->setAttribute(Qt::WA_DeleteOnClose);
      }
      Raise(friend_window_);
      return;
    case app::ShellCommand::kShowShareFile:
      if (!share_file_window_) {
        share_file_window_ = new ShareFileWindow(commands_);
        share_file_window_->setAttribute(Qt::WA_DeleteOnClose);
      }
      Raise(share_file_window_);
      return;
    case app::ShellCommand::kFileShare:
      // One editor, for the file asked for last: the one open for another file is replaced.
      if (link_editor_ && link_editor_->FilePath() != request.path) {
        link_editor_->close();  // deleted later
        link_editor_ = nullptr;
      }
      if (!link_editor_) {
        link_editor_ = new LinkEditor(commands_);
        link_editor_->setAttribute(Qt::WA_DeleteOnClose);
        // OpenForFile runs only for a new editor; an editor already open for the same path is just
        // raised.
        link_editor_->OpenForFile(request.path);
      }
      Raise(link_editor_);
      return;
    case app::ShellCommand::kFolderShare:
    case app::ShellCommand::kFolderShareOption:
      // One options window: the one open is raised for its own folder, replaced for another.
      if (share_option_window_ && share_option_window_->path() != request.path) delete share_option_window_.data();
      if (!share_option_window_) {
        share_option_window_ = new ShareOptionWindow(request.path, commands_);
        share_option_window_->setAttribute(Qt::WA_DeleteOnClose);
      }
      Raise(share_option_window_);
      return;
    case app::ShellCommand::kUnFolderShare:
      // Same rule as the options window: one unshare window, replaced when another path is asked
      // for.
      if (unshare_window_ && unshare_window_->path() != request.path) delete unshare_window_.data();
      if (!unshare_window_) {
        unshare_window_ = new UnshareWindow(request.path, commands_);
        unshare_window_->setAttribute(Qt::WA_DeleteOnClose);
      }
      Raise(unshare_window_);
      return;
    default:
      return;
  }
}

void TrayShell::ConfirmExit() {
  if (exit_dialog_) {
    exit_dialog_->raise();
    exit_dialog_->activateWindow();
    return;
  }
  exit_dialog_ = new ExitDialog();
  // The dialog is captured at connect time because exit_dialog_ is cleared before the clicked
  // button is read.
  connect(exit_dialog_, &QMessageBox::finished, this, [this, dialog = exit_dialog_.data()] {
    exit_dialog_ = nullptr;  // answered; it deletes itself
    // Only Yes with a set exit command ends the run; closing the dialog any other way does
    // nothing.
    if (dialog->clickedButton() == dialog->yes() && commands_.exit) commands_.exit();
  });
  exit_dialog_->show();
}

void TrayShell::ShowMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                               const QString& object_name) {
  // Non-modal and self-deleting: several boxes can be open at once, and the caller never waits for
  // an answer.
  auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok);
  box->setObjectName(object_name);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

}  // namespace vh::ui
