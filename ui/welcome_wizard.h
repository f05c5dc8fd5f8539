#pragma once

#include <QDialog>
#include <QPushButton>

#include <random>

#include "app/account_setup.h"
#include "presentation/welcome_flow.h"
#include "ui/welcome_commands.h"
#include "ui/welcome_pages.h"

class QLabel;

namespace vh::ui {

class WaitingPanel;

// The first-run wizard: a user without a working sign-in signs up or signs in, takes the tour
// and picks further folders to back up. It hands over with userConnected, or gives up with
// userExits; a wizard closed after a success says nothing.
class WelcomeWizard : public QDialog {
  Q_OBJECT

 public:
  // `account_name` fills the login page's e-mail (the stored account that was refused).
  WelcomeWizard(WelcomeCommands commands, presentation::TWelcomeOperate start,
                const QString& account_name = {}, QWidget* parent = nullptr);

  presentation::TWelcomeOperate state() const { return state_; }
  bool succeeded() const { return succeeded_; }
  int check_code() const { return check_code_; }
  const WelcomePages& pages() const { return pages_; }

 Q_SIGNALS:
  // Signed in: the client connects now.
  void userConnected();
  // The user gave up before any success: the client ends.
  void userExits();

 public Q_SLOTS:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPushButton* AddButton(const char* name, const QString& text, bool primary);
  void Go(presentation::TWelcomeOperate state);
  void NewCheckCode();
  void FillFolderPaths();
  void ChainEnter();

  void imgNextClick();
  void imgBackClick();
  void imgConnectClick();
  void imgSignupClick();
  void imgFinishClick();
  void SignedIn(const app::AccountOutcome& outcome);
  void SignedUp(const app::AccountOutcome& outcome);
  void HandOver();
  void Warn(const QString& caption, const QString& text);

  WelcomeCommands commands_;
  WelcomePages pages_;
  QLabel* part_ = nullptr;  // lblpart
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* connect_ = nullptr;
  QPushButton* sign_up_ = nullptr;
  QPushButton* finish_ = nullptr;
  WaitingPanel* waiting_ = nullptr;
  presentation::TWelcomeOperate state_ = presentation::woWelcome;
  bool succeeded_ = false;
  int check_code_ = 0;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace vh::ui
