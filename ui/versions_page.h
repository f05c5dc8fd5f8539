#pragma once

#include "ui/history_pane.h"

namespace vh::ui {

// The service centre's page "Versions": the backup folders held here with their content on disk,
// read a folder at a time as the user opens it; the versions the service keeps of the chosen
// file, the newest marked "Current"; and the restore of an older one to another folder or over
// the file.
class VersionsPage : public HistoryPane {
  Q_OBJECT

 public:
  explicit VersionsPage(TrayCommands commands, UserQuestions questions = AskTheUser(), QWidget* parent = nullptr);

  // The node of `path` below the folder nodes, its parents opened on the way; nullptr when the
  // tree has no such node.
  QTreeWidgetItem* NodeOf(const std::string& path);

 Q_SIGNALS:
  // The backup folders were read and the tree shown.
  void treeShown();

 private:
  void ShowContent(QTreeWidgetItem* node);
  void Choose(QTreeWidgetItem* node);
  void RestoreSelected();
};

}  // namespace vh::ui
