#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "presentation/folder_rows.h"
#include "presentation/notice_texts.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class FolderList;
class NavigationPicture;
class WaitingPanel;

// The service centre's page "VHFolder": the account's backup folders as this computer sees them,
// the selected folder's files, size and whereabouts, and the four operations on the set (add,
// choose a location for a folder of another computer, stop backing up, permanently remove). Every
// read and change goes through the client's commands and never waits on the GUI thread; after
// each change the list is read again and the same row selected.
class FoldersPage : public QWidget {
  Q_OBJECT

 public:
  explicit FoldersPage(TrayCommands commands, UserQuestions questions = AskTheUser(), QWidget* parent = nullptr);

 Q_SIGNALS:
  // The folders were read and shown.
  void listShown();
  // The selected folder's counts are shown.
  void detailShown();
  // An operation was answered, the list read again and any refusal shown.
  void operationEnded();

 private:
  QWidget* BuildDetail();
  QWidget* BuildButtons();
  // Reads the folders, shows them and selects `row` (the last row when fewer are left).
  void Reload(int row, std::function<void(FoldersPage&)> then = {});
  void ShowFolders(const std::vector<app::BackupFolder>& folders, int row);
  void ShowDetail(int folder);
  // The folder a gesture of the list named; none when the list has been read anew since.
  const presentation::FolderRow* FolderOf(int folder) const;
  void Add();
  void ChooseLocation(int folder);
  void Open(int folder);
  void StopBackingUp(int folder);
  void RemovePermanently();
  // The busy mark while `operation` waits for the client; then the list again, then any refusal.
  void Run(std::function<void(app::Done<app::FolderOutcome>)> operation);
  void ShowMessage(const presentation::MessageText& message);
  // The folder the user chose for add or bind, as an absolute path; empty when none.
  std::string ChosenFolder();

  TrayCommands commands_;
  UserQuestions questions_;
  FolderList* list_;
  QWidget* detail_;
  QLabel* picture_;
  QLabel* name_;
  QLabel* files_count_;
  QLabel* total_size_;
  QLabel* description_;
  NavigationPicture* add_;
  NavigationPicture* remove_;
  WaitingPanel* waiting_;
  std::uint64_t counting_ = 0;  // the count whose answer is shown; older answers are dropped
};

}  // namespace vh::ui
