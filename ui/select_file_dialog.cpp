/*
 * Lets the user pick one backed-up file in a dialog with a folder tree on the left and a file list
 * on the right. Open clears the cached files and asks the client for the backup folders, and
 * ShowFolders puts them as children of one root node. Choosing or expanding a child node calls
 * Read. Read lists files already cached in read_, or asks the client once per path, with pending
 * paths kept in asked_. ShowFolder adds the subfolders under the node and caches its files. Choose
 * takes the selected row from file_rows_, which mirrors the list, accepts the dialog and emits
 * fileChosen.
 */
#include "ui/select_file_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "base/text_helpers.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"

namespace vh::ui {
namespace {

// Each folder node keeps its full path under this role, so NodeOf can find the node again when an
// answer for that path arrives.
constexpr int kPathRole = Qt::UserRole;

// The column order matches the Column enum in the header: kFileName first, then kSize.
constexpr ReportColumn kColumns[] = {
    {"FileName", 230, Qt::AlignLeft, true},
    {"Size", 90, Qt::AlignRight, false},
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Makes a child of parent. Read and NodeOf go by the stored path, never by the caption.
QTreeWidgetItem* FolderNode(QTreeWidgetItem* parent, const QString& caption, const QString& path, const QStyle* style) {
  auto* node = new QTreeWidgetItem(parent, {caption});
  node->setIcon(0, style->standardIcon(QStyle::SP_DirIcon));
  node->setData(0, kPathRole, path);
  node->setToolTip(0, path);
  // Whether it holds folders is known once it is read.
  node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return node;
}

}  // namespace

SelectFileDialog::SelectFileDialog(TrayCommands commands, QWidget* parent)
    : QDialog(parent), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("frmSelectFile"));
  setWindowTitle(QStringLiteral("Select File"));
  setWindowModality(Qt::WindowModal);

  tree_ = new QTreeWidget();
  tree_->setObjectName(QStringLiteral("tvFolder"));
  tree_->setHeaderHidden(true);
  tree_->setFixedWidth(210);
  tree_->setStyleSheet(QStringLiteral("QTreeWidget { border: 1px solid #dfe3e8; outline: 0; }"
                                      "QTreeWidget::item:selected { background: rgb(217, 242, 255); color: #102a43; }"));
  // The list is emptied on every change of node, so it never shows the previous folder's files
  // while the new one is read. The root has no parent and no path, so it is never read.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
    ShowFiles({});
    if (node != nullptr && node->parent() != nullptr) Read(node);
  });
  // Expanding also reads, so subfolders appear without choosing the node. Read lists the files
  // only if the node is also the current one.
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
    if (node->parent() != nullptr) Read(node);
  });
  files_ = new ReportList("lvFile", kColumns);
  files_->setIconSize(QSize(16, 16));
  connect(files_, &QTableWidget::cellDoubleClicked, this, &SelectFileDialog::Choose);

  auto* hint = new QLabel(QStringLiteral("Choose a file of your Vanehold folders to put on the link."));
  hint->setStyleSheet(QStringLiteral("color: #546e7a;"));
  auto* lists = new QHBoxLayout();
  lists->setSpacing(10);
  lists->addWidget(tree_);
  lists->addWidget(files_, 1);

  auto* ok = new NavigationPicture(QStringLiteral("imgOK"), this);
  auto* cancel = new NavigationPicture(QStringLiteral("imgCancel"), this);
  connect(ok, &NavigationPicture::clicked, this, &SelectFileDialog::Choose);
  connect(cancel, &NavigationPicture::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  column->addWidget(hint);
  column->addLayout(lists, 1);
  column->addLayout(buttons);
  resize(600, 400);
}

// read_ is cleared, so a reopened dialog reads every folder again. asked_ is kept, and ShowFolder
// removes a path from it when its answer comes.
void SelectFileDialog::Open() {
  read_.clear();
  tree_->clear();
  ShowFiles({});
  open();
  if (!commands_.list_folders) return;
  commands_.list_folders(ToWindow<std::vector<app::BackupFolder>, SelectFileDialog>(
      this, [](SelectFileDialog& dialog, std::vector<app::BackupFolder> folders) { dialog.ShowFolders(folders); }));
}

void SelectFileDialog::ShowFolders(const std::vector<app::BackupFolder>& folders) {
  {
    // Signals are blocked while the tree is rebuilt, so clear() and the new items fire no
    // currentItemChanged and start no reads for nodes being replaced.
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("My Vanehold Folders")});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
    // A folder with an empty local path, or one not present, gets no node, since there is nothing
    // here to read.
    for (const app::BackupFolder& folder : folders)
      if (!folder.local_path.empty() && folder.present)
        FolderNode(root, Text(folder.name), Text(folder.local_path), style());
    root->setExpanded(true);
  }
  Q_EMIT foldersShown();
}

void SelectFileDialog::Read(QTreeWidgetItem* node) {
  const QString path = node->data(0, kPathRole).toString();
  if (const auto read = read_.find(path); read != read_.end()) {
    if (node == tree_->currentItem()) ShowFiles(read->second);
    return;
  }
  // insert fails for a path that is already pending, so expanding and then choosing the same
  // folder sends only one request.
  if (!commands_.list_backed_up_folder || !asked_.insert(path).second) return;
  commands_.list_backed_up_folder(
      path.toStdString(),
      ToWindow<app::BackedUpFolder, SelectFileDialog>(this, [path](SelectFileDialog& dialog, app::BackedUpFolder folder) {
        dialog.ShowFolder(path, std::move(folder));
      }));
}

// Walks the whole tree and returns the first non-root node whose stored path equals path, or
// nullptr.
QTreeWidgetItem* SelectFileDialog::NodeOf(const QString& path) const {
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it)
    if ((*it)->parent() != nullptr && (*it)->data(0, kPathRole).toString() == path) return *it;
  return nullptr;
}

void SelectFileDialog::ShowFolder(const QString& path, app::BackedUpFolder folder) {
  // The path is erased before the node check, so an answer that is dropped still lets the path be
  // asked for again.
  asked_.erase(path);
  // The tree may have been read again meanwhile: a folder no longer shown is dropped.
  QTreeWidgetItem* node = NodeOf(path);
  if (node == nullptr) return;
  for (const std::string& name : folder.folders)
    FolderNode(node, Text(name), path + QLatin1Char('/') + Text(name), style());
  // Now that the children are known, the expand arrow stays only if at least one subfolder was
  // added.
  node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  read_[path] = std::move(folder.files);
  if (node == tree_->currentItem()) ShowFiles(read_[path]);
  Q_EMIT folderRead();
}

void SelectFileDialog::ShowFiles(const std::vector<app::BackedUpFile>& files) {
  // file_rows_ is filled in the same order as the rows, so a row index from the list is an index
  // into file_rows_.
  file_rows_ = files;
  files_->Clear();
  for (const app::BackedUpFile& file : files) {
    files_->AddRow({Text(file.name), Text(base::FormatSizeText(file.size))});
    // The row just added is the last one, so rowCount() - 1 addresses it.
    files_->item(files_->rowCount() - 1, kFileName)->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  }
}

void SelectFileDialog::Choose() {
  const int row = files_->SelectedRow();
  // Nothing happens when no row is selected (row is -1) or the row is outside file_rows_.
  if (row < 0 || row >= static_cast<int>(file_rows_.size())) return;
  // The file is copied out before accept() and the signal, so the values emitted do not depend on
  // file_rows_ afterwards.
  const app::BackedUpFile chosen = file_rows_[static_cast<std::size_t>(row)];
  accept();
  Q_EMIT fileChosen(Text(chosen.name), Text(chosen.path));
}

}  // namespace vh::ui
