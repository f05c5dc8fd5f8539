#pragma once

#include <QAction>
#include <QPointer>

#include <cstdint>
#include <vector>

#include "ui/history_pane.h"

namespace vh::ui {

class RecycleFilterDialog;

// The service centre's page "Recycle": the account's deleted files under the backup folders
// they were in, as the filter lets them through; the versions of the chosen one, any of which is
// restored like a version of a live file; purging one deleted file from the service, or all.
class RecyclePage : public HistoryPane {
  Q_OBJECT

 public:
  // `filter` outlives the page: what the user set in it holds for every listing of the run.
  RecyclePage(TrayCommands commands, RecycleFilterDialog* filter, UserQuestions questions = AskTheUser(),
              QWidget* parent = nullptr);

  // The deleted file a node stands for; nullptr for the root and the folders.
  const app::FileVersion* DeletedFileOf(const QTreeWidgetItem* node) const;

 Q_SIGNALS:
  // The deleted files were listed and the tree built, or the listing failed and said so.
  void listShown();
  // A purge of one file or of all was answered, and its outcome shown.
  void purgeAnswered();
  // The service answered a purge with the account's bytes in use.
  void spaceChanged(std::int64_t used_bytes);

 private:
  void ShowDeletedFiles(app::HistoryListing listing);
  // The tree anew from the files last listed, through the filter as it is set now.
  void BuildTree();
  void Choose(QTreeWidgetItem* node);
  void RestoreSelected();
  void PurgeSelected();
  void EmptyAll();
  // The busy mark while `purge` waits for the service; then `purged` on success, the failure
  // message otherwise.
  void Purge(std::function<void(app::Done<app::PurgeOutcome>)> purge, std::function<void(RecyclePage&)> purged);

  QPointer<RecycleFilterDialog> filter_;
  QAction* delete_;
  std::vector<app::BackupFolder> folders_;
  std::vector<app::FileVersion> deleted_;  // as the service listed them
};

}  // namespace vh::ui
