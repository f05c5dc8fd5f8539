/*
 * Shows the account's shares as a tree and the chosen folder's contents as a list. The tree has a
 * root, then one group for the account's own shares and one for joined shares, then the shares at
 * the third level, with subfolders added below them as they are browsed. Each node that stands for
 * a folder stores an index into `nodes_`, which only grows until the tree is rebuilt, so `NodeOf`
 * can map any item back to its data. Choosing a node asks `browse_share` and fills the list,
 * folders first and then files, in the same order as `contents_`. The menu's actions and
 * `ChangeShare` work on the item found by `MenuItem`. `StartWaiting` and `EndWaiting` bracket
 * every request.
 */
#include "ui/sharing_page.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "base/paths.h"
#include "presentation/history_texts.h"
#include "presentation/share_texts.h"
#include "ui/centre_page.h"
#include "ui/gui_thread.h"
#include "ui/history_pictures.h"
#include "ui/report_list.h"
#include "ui/share_download_panel.h"
#include "ui/share_option_window.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

// On a node: its place in the page's nodes; none on the root and the two groups.
constexpr int kNodeRole = Qt::UserRole;
// Written into the hidden last column of each row, so a row's kind can be read from the list
// itself.
constexpr const char* kFolderType = "folder";
constexpr const char* kFileType = "file";

constexpr ReportColumn kColumns[] = {
    {"Name", 220, Qt::AlignLeft, true},
    {"Changed", 140, Qt::AlignLeft, false},
    {"Size", 80, Qt::AlignRight, false},
    {"type", 0, Qt::AlignLeft, false},
};

// `fromStdString` reads the bytes as UTF-8.
QString Text(const std::string& text) { return QString::fromStdString(text); }

QLabel* Heading() {
  auto* label = new QLabel(QStringLiteral(
      "<span style=\"font-size: 15px; font-weight: bold; color: #1a237e;\">Shared Folders</span>"
      "&nbsp;&nbsp;<span style=\"color: #78909c;\">The folders you share and those shared with you.</span>"));
  // The object name lets a style sheet or a lookup by name find the heading.
  label->setObjectName(QStringLiteral("lblCaption"));
  return label;
}

// The action is parented to `owner`, so Qt deletes it with the page.
QAction* MenuAction(QObject* owner, const char* object_name, const char* caption) {
  auto* action = new QAction(QString::fromLatin1(caption), owner);
  action->setObjectName(QString::fromLatin1(object_name));
  return action;
}

}  // namespace

SharingPage::SharingPage(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), questions_(std::move(questions)) {
  DressPage(*this, "frmSharing", "Shared Folders");
  // Columns size to their contents without stretching the last one, so a long folder name widens
  // the tree instead of being cut off.
  tree_ = HistoryTree(kNodePictureSize);
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_ = new ReportList("lvVanehold", kColumns);
  download_ = new ShareDownloadPanel(commands_, questions_);

  // Tree and list side by side; the list takes any extra width, and neither can be collapsed to
  // nothing.
  auto* lists = new QSplitter(Qt::Horizontal);
  lists->setChildrenCollapsible(false);
  lists->setHandleWidth(10);
  lists->addWidget(tree_);
  lists->addWidget(list_);
  lists->setStretchFactor(1, 1);
  lists->setSizes({235, 355});
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(8);
  column->addWidget(Heading());
  column->addWidget(lists, 1);
  column->addWidget(download_);
  waiting_ = new WaitingPanel(list_, QStringLiteral("Please wait..."));

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PopupMenushare"));
  option_ = MenuAction(this, "mniOption", "Option");
  copy_url_ = MenuAction(this, "CopySharedURL1", "Copy Shared URL");
  unshare_ = MenuAction(this, "mniUnsharethisfolder", "Unshare this folder");
  leave_ = MenuAction(this, "mniLeavethissharedfolder", "Leave this shared folder");
  menu_->addActions({option_, copy_url_, unshare_, leave_});
  connect(option_, &QAction::triggered, this, &SharingPage::OpenOption);
  connect(copy_url_, &QAction::triggered, this, &SharingPage::CopySharedUrl);
  connect(unshare_, &QAction::triggered, this, &SharingPage::UnshareChosen);
  connect(leave_, &QAction::triggered, this, &SharingPage::LeaveChosen);
  // `menu_item_` is set before the menu opens, so `EnableMenu` and the actions work on the clicked
  // node rather than the current one. `exec` blocks until an action has run, so resetting it
  // afterwards restores the menu to the current item.
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    menu_item_ = tree_->itemAt(at);
    EnableMenu();
    // The menu is shown only on a share node; a right-click on the root, a group or a subfolder
    // shows nothing.
    if (ShareOf(menu_item_) != nullptr) menu_->exec(tree_->viewport()->mapToGlobal(at));
    menu_item_ = nullptr;
    EnableMenu();
  });
  // The right button opens a node's menu without choosing the node: choosing it would ask for its
  // contents, and the tree is disabled while they come.
  tree_->viewport()->installEventFilter(this);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { Choose(item); });
  connect(list_, &QTableWidget::itemSelectionChanged, this, &SharingPage::RowChosen);
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row) { OpenRow(row); });
  connect(download_, &ShareDownloadPanel::downloadPressed, this, &SharingPage::DownloadSelected);
  download_->Allow(ShareDownloadPanel::Allowed::kNothing);
  EnableMenu();

  // Without a listing command the tree stays empty and `sharesShown` is never emitted.
  if (!commands_.list_shares) return;
  StartWaiting();
  commands_.list_shares(ToWindow<app::ShareListing, SharingPage>(
      this, [](SharingPage& page, app::ShareListing listing) { page.ShowShares(std::move(listing)); }));
}

// Swallows right-button presses, releases and double-clicks on the tree's viewport. The context
// menu request arrives as its own event, so the menu still opens.
bool SharingPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
       event->type() == QEvent::MouseButtonDblClick) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
    return true;
  return QWidget::eventFilter(watched, event);
}

SharingPage::~SharingPage() {
  // Override cursors stack across the whole application, so the cursor pushed by a wait that is
  // still running is popped here.
  if (waiting_->running()) QApplication::restoreOverrideCursor();
}

void SharingPage::ShowShares(app::ShareListing listing) {
  EndWaiting();
  // On failure the old tree and account details stay as they were.
  if (listing.result != app::ShareResult::kDone || !listing.joined_listed) {
    ShowMessage(presentation::kShareCaption, presentation::kShareFailed);
    Q_EMIT sharesShown();
    return;
  }
  account_id_ = listing.account_id;
  account_name_ = listing.account_name;
  display_name_ = listing.display_name;
  // Blocks `currentItemChanged` while the tree is cleared and rebuilt, so `Choose` does not fire
  // for each item that goes or comes.
  const QSignalBlocker quiet(tree_);
  tree_->clear();
  nodes_.clear();
  // The root and the groups get an empty `Node`, so they have no index and `NodeOf` returns
  // nullptr for them.
  QTreeWidgetItem* root = AddNode(nullptr, QString::fromLatin1(presentation::kSharesRoot), {});
  root->setIcon(0, RootNodeIcon());
  QTreeWidgetItem* own = AddNode(root, QString::fromLatin1(presentation::kOwnShares), {});
  for (const app::OwnShare& share : listing.own) {
    // Own shares are given the account's id as owner, so `IsOwn` holds for them and they get the
    // owner's menu.
    index::TShareFoldInfo folder{.sharefolderid = share.share_id,
                                 .UserId = account_id_,
                                 .status = 0,
                                 .UserName = account_name_,
                                 .sSurname = display_name_,
                                 .shareaddr = share.token,
                                 .prefolderid = {},
                                 .Folderid = share.folder_id,
                                 .remark = share.remark,
                                 .foldername = share.folder_name,
                                 .Createtime = share.created_at};
    AddNode(own, Text(share.folder_name), {std::move(folder), share.local_path, share.url})
        ->setToolTip(0, Text(share.local_path));
  }
  QTreeWidgetItem* joined = AddNode(root, QString::fromLatin1(presentation::kJoinedShares), {});
  for (const index::TShareFoldInfo& share : listing.joined)
    AddNode(joined, Text(presentation::JoinedShareText(share)), {share, {}, {}})->setToolTip(0, Text(share.UserName));
  root->setExpanded(true);
  own->setExpanded(true);
  joined->setExpanded(true);
  Q_EMIT sharesShown();
}

QTreeWidgetItem* SharingPage::AddNode(QTreeWidgetItem* parent, const QString& text, Node node) {
  // With no parent the item becomes a top-level item of the tree.
  auto* item = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(tree_, {text});
  item->setIcon(0, FolderNodeIcon());
  // The index is the vector's size before the push. For example, with 5 nodes stored the new item
  // gets index 5.
  if (!node.folder.Folderid.empty()) {
    item->setData(0, kNodeRole, static_cast<int>(nodes_.size()));
    nodes_.push_back(std::move(node));
  }
  return item;
}

const SharingPage::Node* SharingPage::NodeOf(const QTreeWidgetItem* item) const {
  if (item == nullptr || !item->data(0, kNodeRole).isValid()) return nullptr;
  const int index = item->data(0, kNodeRole).toInt();
  // Bounds-checked, so a stale or out-of-range index gives nullptr rather than a bad reference.
  return index >= 0 && index < static_cast<int>(nodes_.size()) ? &nodes_[static_cast<std::size_t>(index)] : nullptr;
}

const SharingPage::Node* SharingPage::ShareOf(const QTreeWidgetItem* item) const {
  // True only when the item's grandparent has no parent. Root is level 1, a group level 2, a share
  // level 3. A subfolder at level 4 fails the test and gets nullptr.
  const bool third_level = item && item->parent() && item->parent()->parent() && !item->parent()->parent()->parent();
  return third_level ? NodeOf(item) : nullptr;
}

QTreeWidgetItem* SharingPage::SelectTreeNode() const { return shown_; }

QTreeWidgetItem* SharingPage::MenuItem() const { return menu_item_ ? menu_item_ : tree_->currentItem(); }

// Clears the list, the stored contents and the download panel first, so nothing from the last
// choice stays when the new node is a group or the query fails.
void SharingPage::Choose(QTreeWidgetItem* item) {
  EnableMenu();
  list_->Clear();
  contents_ = {};
  download_->ClearStatus();
  download_->Allow(ShareDownloadPanel::Allowed::kNothing);
  // Set before the request, so its answer can tell whether a later choice has replaced this one.
  shown_ = item;
  const Node* node = NodeOf(item);
  if (node == nullptr || !commands_.browse_share) return;
  StartWaiting();
  commands_.browse_share(node->folder, ToWindow<app::ShareContents, SharingPage>(
                                           this, [item](SharingPage& page, app::ShareContents contents) {
                                             page.EndWaiting();
                                             // Overtaken by another choice, or the node went.
                                             if (page.shown_ != item) return;
                                             page.ShowContents(item, std::move(contents));
                                           }));
}

void SharingPage::ShowContents(QTreeWidgetItem* item, app::ShareContents contents) {
  if (contents.result != app::ShareResult::kDone) {
    ShowMessage(presentation::kSharingCaption, presentation::kShareFailed);
    Q_EMIT contentsShown();
    return;
  }
  // `AddNode` pushes into `nodes_`, which can reallocate and move its elements, so a pointer into
  // it would not survive the loop.
  const Node shown = *NodeOf(item);  // a copy: adding nodes moves them
  const bool own = IsOwn(shown);
  // A folder already under the node, matched by `Folderid`, is not added again. Browsing the same
  // folder twice therefore does not duplicate its subfolders.
  for (const index::TShareFoldInfo& folder : contents.folders) {
    bool known = false;
    for (int i = 0; i < item->childCount() && !known; ++i)
      if (const Node* child = NodeOf(item->child(i))) known = child->folder.Folderid == folder.Folderid;
    if (!known)
      AddNode(item, Text(folder.foldername),
              {folder, own ? base::JoinPath(shown.local_path, folder.foldername) : std::string(), {}});
  }
  item->setExpanded(true);
  // Folder rows come before file rows. `RowChosen` and `DownloadSelected` rely on this order to
  // turn a row into a file index.
  for (const index::TShareFoldInfo& folder : contents.folders)
    list_->AddRow({Text(folder.foldername), Text(folder.Createtime), QString(), QString::fromLatin1(kFolderType)});
  for (const index::TShareFileInfo& file : contents.files)
    list_->AddRow({Text(file.filename), Text(file.lastmodifiedtime),
                   Text(presentation::SizeText(file.filesize, UserDecimalSeparator())),
                   QString::fromLatin1(kFileType)});
  contents_ = std::move(contents);
  Q_EMIT contentsShown();
}

void SharingPage::RowChosen() {
  using Allowed = ShareDownloadPanel::Allowed;
  const int row = list_->SelectedRow();
  const auto folders = static_cast<int>(contents_.folders.size());
  // Rows below the folder count are folders; the rest map to files. For example, with 2 folders
  // and 3 files, row 3 is file 1, and row 5 or any row below 2 allows nothing.
  if (row < folders || row - folders >= static_cast<int>(contents_.files.size())) {
    download_->Allow(Allowed::kNothing);
    return;
  }
  const index::TShareFileInfo& file = contents_.files[static_cast<std::size_t>(row - folders)];
  // A file whose `userid` is the account's own allows either download target; any other file
  // allows only a chosen folder.
  download_->Allow(file.userid == account_id_ ? Allowed::kEither : Allowed::kChosenFolder);
}

void SharingPage::OpenRow(int row) {
  // Only folder rows open. Making the matching child current fires `currentItemChanged`, and
  // `Choose` then browses it.
  if (shown_ == nullptr || row < 0 || row >= static_cast<int>(contents_.folders.size())) return;
  const std::string id = contents_.folders[static_cast<std::size_t>(row)].Folderid;
  for (int i = 0; i < shown_->childCount(); ++i)
    if (const Node* child = NodeOf(shown_->child(i)); child && child->folder.Folderid == id) {
      tree_->setCurrentItem(shown_->child(i));
      return;
    }
}

void SharingPage::DownloadSelected() {
  const int row = list_->SelectedRow() - static_cast<int>(contents_.folders.size());
  if (row < 0 || row >= static_cast<int>(contents_.files.size())) return;  // a folder, or nothing
  const Node* shown = NodeOf(shown_);
  // A local path goes to the download only when the shown folder belongs to the account.
  const index::TShareFileInfo file = contents_.files[static_cast<std::size_t>(row)];
  download_->Download(file, shown && IsOwn(*shown) ? shown->local_path : std::string());
}

void SharingPage::EnableMenu() {
  const Node* share = ShareOf(MenuItem());
  // An own share shows Option, Copy URL and Unshare; a joined share shows only Leave; any other
  // node hides all four.
  const bool own = share && IsOwn(*share);
  for (QAction* action : {option_, copy_url_, unshare_}) {
    action->setVisible(own);
    action->setEnabled(own);
  }
  leave_->setVisible(share && !own);
  leave_->setEnabled(share && !own);
}

void SharingPage::OpenOption() {
  const Node* share = ShareOf(MenuItem());
  if (share == nullptr || !IsOwn(*share) || share->local_path.empty()) return;
  // Closes any earlier window first. If that window was already closed, `WA_DeleteOnClose` has
  // deleted it, the `QPointer` holds null, and deleting null does nothing.
  delete option_window_.data();
  // Created without a parent, so it opens as a separate top-level window.
  option_window_ = new ShareOptionWindow(share->local_path, commands_, questions_);
  option_window_->setAttribute(Qt::WA_DeleteOnClose);
  option_window_->show();
  option_window_->raise();
}

void SharingPage::CopySharedUrl() {
  const Node* share = ShareOf(MenuItem());
  if (share && IsOwn(*share)) QApplication::clipboard()->setText(Text(share->url));
}

void SharingPage::UnshareChosen() {
  QTreeWidgetItem* item = MenuItem();
  const Node* share = ShareOf(item);
  // Refused while any request is waiting, so only one change is under way at a time.
  if (share == nullptr || !IsOwn(*share) || !commands_.unshare || waiting_->running()) return;
  // Copied by value before the modal question, so the lambda holds no pointer into `nodes_`.
  const std::string path = share->local_path;
  if (!questions_.ask(this, presentation::UnshareQuestion(), QMessageBox::Warning)) return;
  ChangeShare(item, [this, path](app::Done<app::ShareResult> done) { commands_.unshare(path, std::move(done)); },
              presentation::kSharingCaption);
}

void SharingPage::LeaveChosen() {
  QTreeWidgetItem* item = MenuItem();
  const Node* share = ShareOf(item);
  if (share == nullptr || IsOwn(*share) || !commands_.leave_share || waiting_->running()) return;
  // Copied for the same reason as the path in `UnshareChosen`.
  const index::TShareFoldInfo folder = share->folder;
  if (!questions_.ask(this, presentation::LeaveShareQuestion(), QMessageBox::Warning)) return;
  ChangeShare(item, [this, folder](app::Done<app::ShareResult> done) { commands_.leave_share(folder, std::move(done)); },
              presentation::kSharingLowerCaption);
}

void SharingPage::ChangeShare(QTreeWidgetItem* item, const std::function<void(app::Done<app::ShareResult>)>& change,
                              const char* caption) {
  // The node's index is kept instead of the item pointer. The tree is searched for it again when
  // the answer comes, so an item that has gone by then is simply not found.
  const int index = item->data(0, kNodeRole).toInt();
  StartWaiting();
  change(ToWindow<app::ShareResult, SharingPage>(this, [index, caption](SharingPage& page, app::ShareResult result) {
    page.EndWaiting();
    if (result != app::ShareResult::kDone) {
      page.ShowMessage(caption, presentation::kShareFailed);
      Q_EMIT page.changeAnswered();
      return;
    }
    for (QTreeWidgetItemIterator it(page.tree_); *it; ++it) {
      if (!(*it)->data(0, kNodeRole).isValid() || (*it)->data(0, kNodeRole).toInt() != index) continue;
      // Blocks signals so that deleting the item, which may be the current one, does not start a
      // `Choose`.
      const QSignalBlocker quiet(page.tree_);
      delete *it;
      page.tree_->setCurrentItem(nullptr);
      break;
    }
    // The list is emptied even when another node was shown, since the removed share may have been
    // its ancestor.
    page.shown_ = nullptr;
    page.contents_ = {};
    page.list_->Clear();
    page.download_->Allow(ShareDownloadPanel::Allowed::kNothing);
    page.EnableMenu();
    Q_EMIT page.changeAnswered();
  }));
}

void SharingPage::StartWaiting() {
  // The guard keeps cursor pushes and pops balanced when a new request starts while another is
  // already waiting.
  if (waiting_->running()) return;
  // Disabling the tree blocks a new choice until the answer arrives.
  tree_->setEnabled(false);
  waiting_->Start();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void SharingPage::EndWaiting() {
  if (!waiting_->running()) return;
  QApplication::restoreOverrideCursor();
  waiting_->End();
  tree_->setEnabled(true);
}

void SharingPage::ShowMessage(const char* caption, const char* text) {
  // Caption and text are read as Latin-1.
  ShowMessageBox(QMessageBox::Warning, QString::fromLatin1(caption), QString::fromLatin1(text),
                 QStringLiteral("shareMessage"), this);
}

}  // namespace vh::ui
