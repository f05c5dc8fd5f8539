#pragma once

#include <QDialog>
#include <QTreeWidget>

#include <map>
#include <set>
#include <vector>

#include "app/links.h"
#include "ui/tray_commands.h"

namespace vh::ui {

class ReportList;

// "Select File": picks a further backed-up file for the link editor. The tree holds the backup
// folders bound here under "My Vanehold Folders" and, as each opens, the folders found in it on
// disk; the list shows the files the index holds in the chosen folder.
class SelectFileDialog : public QDialog {
  Q_OBJECT

 public:
  enum Column { kFileName, kSize };

  explicit SelectFileDialog(TrayCommands commands, QWidget* parent = nullptr);

  // Reads the backup folders again and shows the dialog (modal to its window).
  void Open();

 Q_SIGNALS:
  // The backup folders are in the tree.
  void foldersShown();
  // A folder was read: its folders are under its node, and its files listed when it is chosen.
  void folderRead();
  // OK or a double-click on a file: the dialog closes with it.
  void fileChosen(const QString& name, const QString& path);

 private:
  void ShowFolders(const std::vector<app::BackupFolder>& folders);
  // Asks for the folder of `node` when it has not been read yet; lists its files when chosen.
  void Read(QTreeWidgetItem* node);
  QTreeWidgetItem* NodeOf(const QString& path) const;
  void ShowFolder(const QString& path, app::BackedUpFolder folder);
  void ShowFiles(const std::vector<app::BackedUpFile>& files);
  void Choose();

  TrayCommands commands_;
  QTreeWidget* tree_;
  ReportList* files_;
  std::vector<app::BackedUpFile> file_rows_;  // as the list shows them
  std::map<QString, std::vector<app::BackedUpFile>> read_;  // the files of each folder read, by path
  std::set<QString> asked_;  // the folders asked for and not answered yet
};

}  // namespace vh::ui
