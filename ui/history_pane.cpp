/*
 * Builds the shared body of the history pages: a heading, a splitter with the folder tree beside
 * the version list, the restore panel below, and a busy mark over the versions. Subclasses fill
 * the tree through BuildFolderNodes and read a node's path back with PathOf. QueryVersions ties
 * the parts together. It clears the list and status, disables the tree, pushes the wait cursor and
 * raises query_running_. The answer comes back on the GUI thread and lowers all of these before
 * the rows or a warning are shown.
 */
#include "ui/history_pane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "presentation/history_texts.h"
#include "ui/centre_page.h"
#include "ui/gui_thread.h"
#include "ui/history_pictures.h"
#include "ui/restore_panel.h"
#include "ui/version_list.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

constexpr const char* kRootCaption = "My Vanehold Folders";

QLabel* Heading(const char* caption, const char* hint) {
  // Caption and hint are placed into rich text as they are, in two differently styled spans
  // separated by two non-breaking spaces.
  auto* label = new QLabel(QStringLiteral("<span style=\"font-size: 15px; font-weight: bold; color: #1a237e;\">%1</span>"
                                          "&nbsp;&nbsp;<span style=\"color: #78909c;\">%2</span>")
                               .arg(QString::fromLatin1(caption), QString::fromLatin1(hint)));
  // The object name lets style sheets and lookups by name find the caption label.
  label->setObjectName(QStringLiteral("lblCaption"));
  return label;
}

}  // namespace

HistoryPane::HistoryPane(const char* object_name, const char* caption, const char* hint, TrayCommands commands,
                         UserQuestions questions, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), questions_(std::move(questions)) {
  DressPage(*this, object_name, caption);

  tree_ = HistoryTree(kNodePictureSize);
  // Deep paths scroll sideways rather than being cut.
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  versions_ = new VersionList();
  restore_ = new RestorePanel(commands_, questions_);

  // Long names and the deleted files' "(path)" need room: the user can widen the tree.
  auto* lists = new QSplitter(Qt::Horizontal);
  lists->setObjectName(QStringLiteral("splitLists"));
  lists->setChildrenCollapsible(false);
  lists->setHandleWidth(10);
  lists->addWidget(tree_);
  lists->addWidget(versions_);
  // Only the version list takes extra width when the pane grows. The tree keeps its size until the
  // user drags the handle, and neither side can be collapsed to nothing.
  lists->setStretchFactor(1, 1);
  lists->setSizes({190, 400});
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(8);
  column->addWidget(Heading(caption, hint));
  column->addWidget(lists, 1);
  column->addWidget(restore_);

  // The busy mark covers the version list, the part that waits for the answer.
  waiting_ = new WaitingPanel(versions_, QStringLiteral("Please wait..."));
}

HistoryPane::~HistoryPane() {
  // StartWaiting pushed an override cursor. If the pane is destroyed mid-query, ToWindow drops the
  // answer, so EndWaiting never runs. The cursor is popped here, or the whole application would
  // keep the wait cursor.
  if (waiting_->running()) QApplication::restoreOverrideCursor();
}

void HistoryPane::BuildFolderNodes(const std::vector<app::BackupFolder>& folders,
                                   const std::function<void(QTreeWidgetItem* folder_node)>& fill) {
  // Rebuilds the tree from nothing, so any earlier nodes and their paths are gone.
  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_, {QString::fromLatin1(kRootCaption)});
  root->setIcon(0, RootNodeIcon());
  for (const app::BackupFolder& folder : folders) {
    if (folder.local_path.empty()) continue;  // not held on this computer
    auto* node = new QTreeWidgetItem(root, {QString::fromStdString(folder.name)});
    node->setIcon(0, FolderNodeIcon());
    // The full local path is kept under kPathRole for PathOf and also shown as the tooltip.
    node->setData(0, kPathRole, QString::fromStdString(folder.local_path));
    node->setToolTip(0, QString::fromStdString(folder.local_path));
    // fill is optional; an empty function leaves the folder node without children.
    if (fill) fill(node);
  }
  root->setExpanded(true);
}

std::string HistoryPane::PathOf(const QTreeWidgetItem* node) {
  // A null node gives an empty path; blanks around the stored path are trimmed off.
  return node ? node->data(0, kPathRole).toString().trimmed().toStdString() : std::string();
}

void HistoryPane::StartWaiting() {
  tree_->setEnabled(false);
  waiting_->Start();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void HistoryPane::EndWaiting() {
  // Returns early when no wait is running, so an extra call does not pop an override cursor it
  // never pushed.
  if (!waiting_->running()) return;
  QApplication::restoreOverrideCursor();
  waiting_->End();
  tree_->setEnabled(true);
}

void HistoryPane::SetQueryRunning(bool running) {
  query_running_ = running;
  Q_EMIT queryRunningChanged(running);
}

void HistoryPane::QueryVersions(std::function<void(app::Done<app::HistoryListing>)> query, bool newest_is_current) {
  // The old versions and restore status are cleared before asking, so nothing from an earlier file
  // stays visible while the query runs.
  versions_->ClearVersions();
  restore_->ClearStatus();
  StartWaiting();
  SetQueryRunning(true);
  query(ToWindow<app::HistoryListing, HistoryPane>(this, [newest_is_current](HistoryPane& pane,
                                                                              app::HistoryListing listing) {
    // Waiting ends before anything is shown, so the warning box below does not appear under the
    // wait cursor with the tree still disabled.
    pane.SetQueryRunning(false);
    pane.EndWaiting();
    // kListed shows the rows, kNotInBackupFolder leaves the list empty without a message, and any
    // other result shows a warning.
    if (listing.result == app::HistoryResult::kListed) {
      pane.versions_->ShowVersions(listing.rows, newest_is_current);
    } else if (listing.result != app::HistoryResult::kNotInBackupFolder) {
      pane.ShowHistoryMessage(QMessageBox::Warning, presentation::kRestoreCaption, presentation::kHistoryFailed);
    }
    // Emitted on every outcome, so whoever waits on versionsShown is released even when nothing
    // was listed.
    Q_EMIT pane.versionsShown();
  }));
}

void HistoryPane::ShowHistoryMessage(QMessageBox::Icon icon, const char* caption, const char* text) {
  ShowMessageBox(icon, QString::fromLatin1(caption), QString::fromLatin1(text), QStringLiteral("historyMessage"), this);
}

}  // namespace vh::ui
