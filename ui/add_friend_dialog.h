#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <cstdint>
#include <string>
#include <vector>

#include "app/contacts.h"
#include "ui/tray_commands.h"

namespace vh::ui {

// "Add a Friend": adds a contact to the address book, or edits one. The service takes the change
// first; the dialog closes (accepted) once it has, and stays open with the message otherwise.
class AddFriendDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AddFriendDialog(TrayCommands commands, QWidget* parent = nullptr);

  // A new contact, first in the group named `group_name` ("All Contacts": in none).
  void OpenToAdd(const std::vector<app::ContactGroup>& groups, const std::string& group_name);
  // The contact as listed, to change.
  void OpenToEdit(const std::vector<app::ContactGroup>& groups, const app::Contact& contact);

  // "add" or "edit".
  const char* Kind() const { return editing_ ? "edit" : "add"; }

 Q_SIGNALS:
  // A change was sent and is waiting for the service; it was answered: `done` when the service
  // took it (the dialog then closes), else the dialog says why and stays open.
  void requestStarted();
  void requestAnswered(bool done);

 private:
  void Open(const std::vector<app::ContactGroup>& groups, const std::string& group_name);
  void Send();
  void Answered(app::ContactOutcome outcome);
  void ShowProblem(app::ContactResult result);

  TrayCommands commands_;
  QLineEdit* name_;
  QLineEdit* email_;
  QComboBox* group_;
  bool editing_ = false;
  std::int64_t contact_id_ = 0;  // the contact edited
  bool sending_ = false;
};

}  // namespace vh::ui
