/*
 * Lists the account's deleted files in a tree under the backup folders, shows the versions of the
 * chosen one, and restores or purges them. The constructor asks the service for the deleted files.
 * ShowDeletedFiles then asks for the folders, and only after that does BuildTree place each file
 * under the folder its local path lies below. deleted_ is the one store of rows: tree nodes hold
 * only an index into it, so every change to deleted_ is followed by BuildTree. Purging one file or
 * all of them goes through Purge, which holds the busy mark and reports the outcome with signals.
 */
#include "ui/recycle_page.h"

#include <QMenu>

#include "base/paths.h"
#include "presentation/history_texts.h"
#include "ui/gui_thread.h"
#include "ui/history_pictures.h"
#include "ui/navigation_picture.h"
#include "ui/recycle_filter_dialog.h"
#include "ui/restore_panel.h"
#include "ui/version_list.h"

namespace vh::ui {
namespace {

// On a deleted file's node: its place in the listing.
constexpr int kDeletedRole = Qt::UserRole + 1;
constexpr const char* kCaption = "Vanehold";

}  // namespace

RecyclePage::RecyclePage(TrayCommands commands, RecycleFilterDialog* filter, UserQuestions questions, QWidget* parent)
    : HistoryPane("frmRecycle", "Undelete Files", "Choose a deleted file to see its versions.", std::move(commands),
                  std::move(questions), parent),
      filter_(filter) {
  auto* filter_button = new NavigationPicture(QStringLiteral("imgFilter"), this);
  filter_button->setToolTip(QStringLiteral("List only some kinds of file, or names that contain a text"));
  auto* empty = new NavigationPicture(QStringLiteral("imgEmptyDeletedFiles"), this);
  empty->setToolTip(QStringLiteral("Delete every deleted file from the service for good"));
  // restore_ already exists from the base class here, and the order of these AddButton calls is
  // the left-to-right order of the two pictures.
  restore_->AddButton(filter_button);
  restore_->AddButton(empty);
  connect(empty, &NavigationPicture::clicked, this, &RecyclePage::EmptyAll);
  // Without a dialog the page still lists everything, because BuildTree falls back to a default
  // filter.
  if (filter_) {
    // Modal over every window, yet the page does not wait on it: its answer comes as a signal.
    connect(filter_button, &NavigationPicture::clicked, filter_.data(), [dialog = filter_] {
      dialog->show();
      dialog->raise();
      dialog->activateWindow();
    });
    // Accepting filters the rows already held again, without asking the service. The versions pane
    // is cleared because the file it showed may now be hidden.
    connect(filter_.data(), &QDialog::accepted, this, [this] {
      versions_->ClearVersions();
      BuildTree();
    });
  }

  delete_ = new QAction(QStringLiteral("Delete"), this);
  delete_->setObjectName(QStringLiteral("pmdelete"));
  // Off until a deleted-file node is current; Choose and BuildTree keep it in step with the tree.
  delete_->setEnabled(false);
  connect(delete_, &QAction::triggered, this, &RecyclePage::PurgeSelected);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Right-clicking a node makes it current first, which runs Choose through currentItemChanged,
    // so Delete acts on the node under the pointer. On empty space the current node stays as it
    // was.
    if (QTreeWidgetItem* node = tree_->itemAt(at)) tree_->setCurrentItem(node);
    QMenu menu(this);
    menu.addAction(delete_);
    menu.exec(tree_->viewport()->mapToGlobal(at));
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { Choose(node); });
  connect(restore_, &RestorePanel::restorePressed, this, &RecyclePage::RestoreSelected);

  // Without this command no listing is asked for, the tree stays empty and listShown is never
  // emitted.
  if (!commands_.list_deleted_files) return;
  StartWaiting();
  commands_.list_deleted_files(ToWindow<app::HistoryListing, RecyclePage>(
      this, [](RecyclePage& page, app::HistoryListing listing) { page.ShowDeletedFiles(std::move(listing)); }));
}

void RecyclePage::ShowDeletedFiles(app::HistoryListing listing) {
  // On failure deleted_ keeps what it held and listShown is still emitted.
  if (listing.result != app::HistoryResult::kListed) {
    EndWaiting();
    ShowHistoryMessage(QMessageBox::Warning, presentation::kRestoreCaption, presentation::kHistoryFailed);
    Q_EMIT listShown();
    return;
  }
  deleted_ = std::move(listing.rows);
  if (!commands_.list_folders) {
    EndWaiting();
    return;
  }
  // The tree waits for the folders, since each file is placed by its path below one of them.
  commands_.list_folders(ToWindow<std::vector<app::BackupFolder>, RecyclePage>(
      this, [](RecyclePage& page, std::vector<app::BackupFolder> folders) {
        page.EndWaiting();
        page.folders_ = std::move(folders);
        page.BuildTree();
        Q_EMIT page.listShown();
      }));
}

void RecyclePage::BuildTree() {
  // Read anew at each build, so the controls' present state decides what shows.
  const presentation::RecycleFilter filter = filter_ ? filter_->Filter() : presentation::RecycleFilter{};
  BuildFolderNodes(folders_, [this, &filter](QTreeWidgetItem* folder_node) {
    const std::string folder = PathOf(folder_node);
    // Newest deletions first; a file whose folder has left this computer's index has no path.
    for (std::size_t i = deleted_.size(); i-- > 0;) {
      const app::FileVersion& file = deleted_[i];
      if (!presentation::PassesFilter(filter, file.file_name) || file.local_path.empty() ||
          !base::IsBelow(file.local_path, folder))
        continue;
      const QString path = QString::fromStdString(file.local_path);
      // Label example: file a.txt at C:/x/a.txt reads "a.txt(C:/x/a.txt)".
      auto* node = new QTreeWidgetItem(folder_node, {QString::fromStdString(file.file_name) + "(" + path + ")"});
      node->setIcon(0, FileNodeIcon(file.file_name));
      node->setData(0, kPathRole, path);
      node->setData(0, kDeletedRole, static_cast<qulonglong>(i));
      node->setToolTip(0, path);
    }
    folder_node->setExpanded(true);
  });
  // After a rebuild no deleted file is current yet, so Delete waits for Choose to enable it.
  delete_->setEnabled(false);
}

const app::FileVersion* RecyclePage::DeletedFileOf(const QTreeWidgetItem* node) const {
  // Root and folder nodes carry no kDeletedRole. An index at or past the end of deleted_ also
  // yields nullptr instead of reading outside the vector.
  if (node == nullptr || !node->data(0, kDeletedRole).isValid()) return nullptr;
  const auto index = node->data(0, kDeletedRole).toULongLong();
  return index < deleted_.size() ? &deleted_[index] : nullptr;
}

void RecyclePage::Choose(QTreeWidgetItem* node) {
  versions_->ClearVersions();
  const app::FileVersion* deleted = DeletedFileOf(node);
  delete_->setEnabled(deleted != nullptr);
  if (deleted == nullptr || !commands_.list_deleted_versions) return;
  // The row is copied into the query, so a later change to deleted_ cannot alter what is asked.
  QueryVersions([this, file = *deleted](app::Done<app::HistoryListing> done) {
    commands_.list_deleted_versions(file, std::move(done));
  }, false);
}

void RecyclePage::RestoreSelected() {
  // SelectedVersion fills current, which is not used here; a deleted file's version is restored
  // like any other.
  bool current = false;
  if (const app::FileVersion* version = versions_->SelectedVersion(current)) restore_->Restore(*version);
}

void RecyclePage::PurgeSelected() {
  const app::FileVersion* selected = DeletedFileOf(tree_->currentItem());
  if (selected == nullptr || !commands_.purge_deleted_file) return;
  const app::FileVersion file = *selected;  // the question lets other events in
  if (!questions_.ask(this, presentation::PurgeQuestion(file.file_name), QMessageBox::Warning)) return;
  Purge([this, file](app::Done<app::PurgeOutcome> done) { commands_.purge_deleted_file(file, std::move(done)); },
        [file](RecyclePage& page) {
          // Removes every listed row with the same folder and name, so three deletions of a.txt in
          // one folder all leave the tree. BuildTree must follow because erasing shifts the
          // indices the nodes hold.
          std::erase_if(page.deleted_, [&file](const app::FileVersion& listed) {
            return listed.folder_id == file.folder_id && listed.file_name == file.file_name;
          });
          page.BuildTree();
          page.ShowHistoryMessage(QMessageBox::Information, kCaption, presentation::kPurged);
        });
}

void RecyclePage::EmptyAll() {
  // No confirmation is asked when the command is missing.
  if (!commands_.empty_recycle_bin) return;
  if (!questions_.ask(this, presentation::EmptyRecycleBinQuestion(), QMessageBox::Warning)) return;
  Purge([this](app::Done<app::PurgeOutcome> done) { commands_.empty_recycle_bin(std::move(done)); },
        [](RecyclePage& page) {
          // Nothing remains to list, so the rebuilt tree shows the folders alone.
          page.deleted_.clear();
          page.BuildTree();
        });
}

void RecyclePage::Purge(std::function<void(app::Done<app::PurgeOutcome>)> purge,
                        std::function<void(RecyclePage&)> purged) {
  StartWaiting();
  purge(ToWindow<app::PurgeOutcome, RecyclePage>(this, [purged = std::move(purged)](RecyclePage& page,
                                                                                  app::PurgeOutcome outcome) {
    page.EndWaiting();
    // On success the versions pane and status line are cleared before purged changes deleted_, and
    // then spaceChanged carries the bytes the service reports. purgeAnswered follows success and
    // failure alike.
    if (outcome.done) {
      page.versions_->ClearVersions();
      page.restore_->ClearStatus();
      purged(page);
      Q_EMIT page.spaceChanged(outcome.used_bytes);
    } else {
      page.ShowHistoryMessage(QMessageBox::Warning, kCaption, presentation::kHistoryFailed);
    }
    Q_EMIT page.purgeAnswered();
  }));
}

}  // namespace vh::ui
