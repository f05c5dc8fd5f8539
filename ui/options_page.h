#pragma once

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <string>

#include "app/client_status.h"
#include "ui/tray_commands.h"

namespace vh::ui {

class NavigationPicture;

// The service centre's page "Option": start at log-in, the completion balloon, the account this
// computer is linked to (and unlinking it), the connection speed and the proxy. It reads the
// options when made and saves them with its Apply picture; both go through the client's commands
// and never wait on the GUI thread.
class OptionsPage : public QWidget {
  Q_OBJECT

 public:
  explicit OptionsPage(TrayCommands commands, QWidget* parent = nullptr);

  // The account group: the account's name and this computer's name.
  void ShowAccount(const std::string& account_name, const std::string& computer_name);
  // Fills the controls from the stored options.
  void ShowOptions(const app::ClientOptions& options);
  // What Apply saves: the controls as they are, the proxy's texts only when entered by hand.
  app::ClientOptions OptionsShown() const;

 Q_SIGNALS:
  // The options were read and shown, or the saving was answered.
  void optionsShown();
  void saveAnswered(bool saved);

 private:
  void AddStartGroups(QVBoxLayout* column);
  QGroupBox* BuildSpeedGroup();
  QGroupBox* BuildAccountGroup();
  QGroupBox* BuildProxyGroup();
  QLineEdit* AddProxyBox(QGridLayout* grid, const char* caption, const char* object_name);
  void EnableProxyBoxes();
  void Apply();
  void AskToUnlink();
  void Unlink();

  TrayCommands commands_;
  QCheckBox* startup_;
  QCheckBox* automatically_;
  QCheckBox* inform_;
  QSlider* speed_;
  QGroupBox* account_group_;
  QLabel* account_;
  QPushButton* unlink_;
  QRadioButton* no_proxy_;
  QRadioButton* auto_proxy_;
  QRadioButton* manual_proxy_;
  QLineEdit* server_;
  QLineEdit* port_;
  QLineEdit* user_;
  QLineEdit* password_;
  NavigationPicture* apply_;
};

}  // namespace vh::ui
