#pragma once

#include <QAction>
#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/contacts.h"
#include "presentation/address_book_texts.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class AddFriendDialog;
class ReportList;
class WaitingPanel;

// "My Friend": the address book. The groups on the left ("All Contacts", the account's groups,
// "Recent Contacts"), the contacts of the chosen one on the right. Every change goes to the
// service first and shows here once it was accepted there.
class FriendWindow : public QWidget {
  Q_OBJECT

 public:
  // The columns of the contact list; the last two are hidden and hold the ids.
  enum Column { kName, kEmail, kGroup, kGroupId, kFriendId };

  explicit FriendWindow(TrayCommands commands, UserQuestions questions = AskTheUser(), QWidget* parent = nullptr);
  ~FriendWindow() override;

  // While a group's name is typed: "add" for a new group, "rename" for a group held; else empty.
  const QString& EditKind() const { return edit_kind_; }
  AddFriendDialog* Dialog() const { return dialog_; }

 Q_SIGNALS:
  // The groups were listed; the contacts of the chosen group were listed.
  void groupsShown();
  void contactsShown();
  // A change was answered and its outcome shown: the message, and the lists as they are now.
  void changeAnswered();

 private:
  QWidget* BuildGroups();
  QWidget* BuildContacts();
  void BuildMenus();
  // The groups anew; then the chosen entry again (when it is still there) and its contacts.
  void LoadGroups(std::optional<std::int64_t> choose_group = std::nullopt);
  void ShowGroups(std::vector<app::ContactGroup> groups, std::optional<std::int64_t> choose_group);
  void LoadContacts();
  void ShowContacts(std::vector<app::Contact> contacts);
  app::ContactQuery QueryOfChosen() const;
  // The chosen entry when it is one of the account's groups.
  QListWidgetItem* ChosenGroup() const;
  const app::Contact* ChosenContact() const;
  void EnableActions();

  void AddGroupEntry();
  void RenameGroup();
  void GroupEdited(const QString& text, bool cancelled);
  void DeleteGroup();
  void AddFriend();
  void EditFriend();
  void DeleteFriend();
  // Runs `reload`, which ends in listing the contacts: the change is answered once they are.
  void Reload(const std::function<void(FriendWindow&)>& reload);
  // Sends a change with the list concerned disabled and the busy mark up; `done` gets the
  // outcome after the mark is down, and reloads what it changed.
  void Send(QWidget* list, const std::function<void(app::Done<app::ContactOutcome>)>& change,
            std::function<void(FriendWindow&, app::ContactOutcome)> done);
  void StartWaiting(QWidget* list);
  void EndWaiting();
  void ShowMessage(presentation::AddressBookChange change, app::ContactResult result);

  TrayCommands commands_;
  UserQuestions questions_;
  QListWidget* groups_;
  ReportList* contacts_;
  WaitingPanel* waiting_;
  QPointer<QWidget> waiting_list_;
  AddFriendDialog* dialog_;
  QAction* add_group_;
  QAction* rename_group_;
  QAction* delete_group_;
  QAction* refresh_;
  QAction* add_friend_;
  QAction* edit_friend_;
  QAction* delete_friend_;
  std::vector<app::ContactGroup> group_list_;
  std::vector<app::Contact> contact_list_;  // as the list shows them, row by row
  QString edit_kind_;
  QListWidgetItem* edited_ = nullptr;  // the entry whose name is typed
  QString old_caption_;
  bool answer_pending_ = false;  // a change waits for its lists to be shown
};

}  // namespace vh::ui
