#pragma once

#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/client_api.h"
#include "ui/tray_commands.h"
#include "ui/user_questions.h"

namespace vh::ui {

class RestorePanel;
class VersionList;
class WaitingPanel;

// What the versions and recycle bin pages share: the tree of the backup folders held here on the
// left, the chosen file's versions on the right, the restore panel below. While the versions of a
// file are asked for, the tree is disabled and the busy mark is over the list; the service centre
// keeps the page in place until the answer is shown.
class HistoryPane : public QWidget {
  Q_OBJECT

 public:
  // The data of a tree node: its full local path.
  static constexpr int kPathRole = Qt::UserRole;

  ~HistoryPane() override;

  bool QueryRunning() const { return query_running_; }
  QTreeWidgetItem* Root() const { return tree_->topLevelItemCount() > 0 ? tree_->topLevelItem(0) : nullptr; }

 Q_SIGNALS:
  // A versions query started or ended.
  void queryRunningChanged(bool running);
  // The versions of a chosen file were shown, or their query failed and said so.
  void versionsShown();

 protected:
  HistoryPane(const char* object_name, const char* caption, const char* hint, TrayCommands commands,
              UserQuestions questions, QWidget* parent);

  // The root "My Vanehold Folders" and, below it, one node per backup folder bound here; each
  // gets `fill` to add its own nodes. The root is expanded.
  void BuildFolderNodes(const std::vector<app::BackupFolder>& folders,
                        const std::function<void(QTreeWidgetItem* folder_node)>& fill);
  // Asks for versions with the tree disabled and the busy mark up; shows them when listed, says
  // so when the query failed, and leaves the list empty otherwise.
  void QueryVersions(std::function<void(app::Done<app::HistoryListing>)> query, bool newest_is_current);
  // The busy mark and a disabled tree around another wait for the client.
  void StartWaiting();
  void EndWaiting();
  static std::string PathOf(const QTreeWidgetItem* node);
  void ShowHistoryMessage(QMessageBox::Icon icon, const char* caption, const char* text);

  TrayCommands commands_;
  UserQuestions questions_;
  QTreeWidget* tree_;
  VersionList* versions_;
  RestorePanel* restore_;
  WaitingPanel* waiting_;

 private:
  void SetQueryRunning(bool running);

  bool query_running_ = false;
};

}  // namespace vh::ui
