#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBox>
#include <QWidget>

#include <string>
#include <vector>

#include "app/contacts.h"
#include "app/share.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class NavigationPicture;
class ReportList;
class WaitingPanel;

// "Shared Folder Option": shares a folder of a backup folder and invites people to it, or
// manages the members of a folder shared already. The contacts on the left (all, and one panel
// per group), the members on the right, the invitation's message and the share's public address
// below. "Invite" makes the share when it is new, invites the members not invited yet, and
// closes the window.
class ShareOptionWindow : public QWidget {
  Q_OBJECT

 public:
  enum Column { kName, kInTime };

  ShareOptionWindow(std::string path, TrayCommands commands, UserQuestions questions = AskTheUser(),
                    QWidget* parent = nullptr);
  ~ShareOptionWindow() override;

  const std::string& path() const { return path_; }
  // True once the folder's share was read and it is one of the account's shares.
  bool shared() const { return opened_.shared; }

 Q_SIGNALS:
  // The folder's share was read and shown, or reading it failed and said so.
  void opened();
  // Every contact list was filled.
  void contactsShown();
  // "Add", "Remove" or "Invite" was answered and its outcome shown (a successful invitation
  // closes the window right after).
  void changeAnswered();

 private:
  struct MemberRow {
    app::ShareMember member;
    bool invited = false;
    bool own = false;  // the account's own row: never removed
  };

  QWidget* BuildContacts();
  QWidget* BuildMembers();
  QWidget* BuildMessage();
  void ShowShare(app::FolderShare folder_share);
  void LoadContacts();
  void ShowGroups(std::vector<app::ContactGroup> groups);
  QListWidget* AddContactPanel(const QString& panel_name, const QString& list_name, const QString& caption);
  void FillContacts(QListWidget* list, const std::vector<app::Contact>& contacts);
  static void AppendContact(QListWidget* list, const app::Contact& contact);
  void ContactAnswered();
  void AddMember(MemberRow row);
  void ShowMembers();
  void AddAddress();
  void RemoveSelected();
  void Invite();
  void StartWaiting(const QString& caption);
  void EndWaiting();
  void ShowMessage(const char* caption, const QString& text);

  std::string path_;
  TrayCommands commands_;
  UserQuestions questions_;
  app::FolderShare opened_;
  QLabel* heading_;
  QLineEdit* email_;
  QToolBox* contacts_;
  QListWidget* all_contacts_;
  QLabel* members_caption_;
  ReportList* members_;
  QAction* remove_;
  QPlainTextEdit* message_;
  QLineEdit* address_;
  NavigationPicture* invite_;
  WaitingPanel* waiting_;
  std::vector<MemberRow> rows_;  // as the member list shows them
  int contact_answers_pending_ = 0;
};

}  // namespace vh::ui
