#pragma once

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/links.h"
#include "ui/link_editor.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class BusyMark;
class ReportList;

// "Shared Files": the account's file links in a tree under "Shared Files", the files of the
// chosen one beside it with its public link, and the commands on them (copy the link, edit the
// link, delete it, take a file off it). Links live on the service only, so every list is asked of
// it. A window of its own, or the service centre's page "ShareFiles".
class ShareFileWindow : public QWidget {
  Q_OBJECT

 public:
  // The columns of the file list; the last one is hidden and holds the file's path here.
  enum Column { kFileName, kDownloads, kSize, kTime, kPath };

  explicit ShareFileWindow(TrayCommands commands, UserQuestions questions = AskTheUser(), QWidget* parent = nullptr);
  ~ShareFileWindow() override;

  // The editor "Edit" opened last, while it is open.
  LinkEditor* Editor() const { return editor_; }

 Q_SIGNALS:
  // The links were listed (or the listing failed and the message is shown).
  void linksShown();
  // The files of the chosen link were listed (or failed, said).
  void filesShown();
  // A deletion or a removal was answered and its outcome shown.
  void changeAnswered();

 private:
  QWidget* BuildFiles();
  void BuildMenus();
  void LoadLinks();
  void ShowLinks(app::LinkListing listing);
  void ChooseNode(QTreeWidgetItem* node);
  void ShowFiles(std::int64_t link_id, app::LinkFilesListing listing);
  // The link of the chosen node; nothing for the root.
  const app::FileLink* ChosenLink() const;
  const app::LinkedFile* ChosenFile() const;
  void EnableActions();

  void Copy();
  void Edit();
  void DeleteLink();
  void LinkDeleted(std::int64_t link_id, app::LinkResult result);
  void RemoveFile();
  void FileRemoved(const app::LinkedFile& removed, app::LinkResult result);
  // The message of a failure; one that outlives the window when it closes.
  void ShowFailure(app::LinkResult result, bool closing = false);

  TrayCommands commands_;
  UserQuestions questions_;
  QTreeWidget* tree_;
  QLineEdit* link_;
  ReportList* files_;
  std::unique_ptr<BusyMark> busy_;
  QAction* edit_;
  QAction* delete_;
  QAction* remove_;
  std::vector<app::FileLink> links_;
  std::vector<app::LinkedFile> file_rows_;  // as the list shows them
  std::optional<std::int64_t> choose_after_load_;
  QPointer<LinkEditor> editor_;
};

}  // namespace vh::ui
