/*
 * Drives the Versions page: a folder tree read from disk as the user opens it, the version list of
 * the chosen file, and the restore of a selected version. The constructor asks
 * commands_.list_folders for the backup folders and builds their nodes when the answer arrives.
 * Expanding a node reads that folder once, and kReadRole records that it was read. Changing the
 * current node clears the list and, for a file on disk, queries its versions through
 * QueryVersions. The restore button refuses the current version and passes any other to the
 * restore panel. NodeOf follows a path down the tree, expanding each folder so its entries are
 * read.
 */
#include "ui/versions_page.h"

#include <QDir>
#include <QFileInfo>

#include "base/paths.h"
#include "presentation/history_texts.h"
#include "ui/gui_thread.h"
#include "ui/history_pictures.h"
#include "ui/restore_panel.h"
#include "ui/version_list.h"
#include "watch/entry_kinds.h"

namespace vh::ui {
namespace {

// Set on a folder node once its content has been read from disk.
constexpr int kReadRole = Qt::UserRole + 1;

// The expand indicator is shown before any children exist, so the user can open the folder, which
// is what makes ShowContent read it.
void MarkAsFolder(QTreeWidgetItem* node) {
  node->setIcon(0, FolderNodeIcon());
  node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

}  // namespace

VersionsPage::VersionsPage(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : HistoryPane("frmVersion", "Versions Management", "Choose a file to see the versions the service keeps.",
                  std::move(commands), std::move(questions), parent) {
  connect(tree_, &QTreeWidget::itemExpanded, this, &VersionsPage::ShowContent);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { Choose(node); });
  connect(restore_, &RestorePanel::restorePressed, this, &VersionsPage::RestoreSelected);
  // Without the command the tree stays empty and treeShown is not emitted.
  if (!commands_.list_folders) return;
  commands_.list_folders(ToWindow<std::vector<app::BackupFolder>, VersionsPage>(
      this, [](VersionsPage& page, std::vector<app::BackupFolder> folders) {
        page.BuildFolderNodes(folders, &MarkAsFolder);
        Q_EMIT page.treeShown();
      }));
}

// One folder's entries, folders first, each kind by name: only files and folders, never a name
// the client leaves alone (its own temporary files among them). Reading one folder is quick;
// deeper ones wait until the user opens them.
void VersionsPage::ShowContent(QTreeWidgetItem* node) {
  // The flag is set before reading, so a folder that is collapsed and opened again does not gain
  // duplicate children.
  if (node == Root() || node->data(0, kReadRole).toBool()) return;
  node->setData(0, kReadRole, true);
  const QFileInfoList entries =
      QDir(QString::fromStdString(PathOf(node)))
          .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                         QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& entry : entries) {
    const std::string name = entry.fileName().toStdString();
    // Entries that are neither folder nor file are skipped.
    if ((!entry.isDir() && !entry.isFile()) || watch::IsIgnoredName(name)) continue;
    auto* child = new QTreeWidgetItem(node, {entry.fileName()});
    // The absolute path kept under kPathRole is what PathOf reads back for the node.
    child->setData(0, kPathRole, entry.absoluteFilePath());
    if (entry.isDir())
      MarkAsFolder(child);
    else
      child->setIcon(0, FileNodeIcon(name));
  }
  // A folder found to be empty loses the indicator that MarkAsFolder gave it.
  if (node->childCount() == 0) node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

QTreeWidgetItem* VersionsPage::NodeOf(const std::string& path) {
  QTreeWidgetItem* root = Root();
  if (root == nullptr) return nullptr;
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* node = root->child(i);
    // Folder nodes that do not contain `path` are skipped. An empty relative part returns the
    // folder node itself.
    const std::optional<std::string> relative = base::RelativeTo(PathOf(node), path);
    if (!relative) continue;
    for (std::size_t from = 0; node != nullptr && from < relative->size();) {
      // find gives npos when no slash is left, and min turns that into the end. Example: "a/b.txt"
      // yields "a" (from becomes 2), then "b.txt" (from becomes 8, past the size of 7), which ends
      // the walk.
      const std::size_t slash = std::min(relative->find('/', from), relative->size());
      const QString name = QString::fromStdString(relative->substr(from, slash - from));
      // Expanding fires itemExpanded, so ShowContent reads this folder's entries before its
      // children are searched.
      node->setExpanded(true);
      QTreeWidgetItem* found = nullptr;
      for (int c = 0; c < node->childCount() && found == nullptr; ++c)
        if (node->child(c)->text(0) == name) found = node->child(c);
      // A missing name leaves node null, which ends the walk; the search then moves on to the next
      // folder node.
      node = found;
      from = slash + 1;
    }
    if (node != nullptr) return node;
  }
  return nullptr;
}

void VersionsPage::Choose(QTreeWidgetItem* node) {
  versions_->ClearVersions();
  const std::string path = PathOf(node);
  // Only a file has versions; the root and the folders leave the list empty.
  if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile() || !commands_.list_versions) return;
  // The path is captured by value, so the query uses the node chosen now even if the selection
  // changes before it runs.
  QueryVersions([this, path](app::Done<app::HistoryListing> done) { commands_.list_versions(path, std::move(done)); },
                true);
}

void VersionsPage::RestoreSelected() {
  bool current = false;
  const app::FileVersion* version = versions_->SelectedVersion(current);
  if (version == nullptr) return;
  // The current version is the live file itself, so it is refused with a warning and nothing is
  // restored.
  if (current) {
    ShowHistoryMessage(QMessageBox::Warning, presentation::kRestoreCaption, presentation::kCurrentNotRestorable);
    return;
  }
  restore_->Restore(*version);
}

}  // namespace vh::ui
