/*
 * Shows the account's public file links: a tree with one root and one node per link, and for the
 * chosen link its files in a list, with its public address above. Every client request goes
 * through commands_ with a ToWindow callback and is wrapped in busy_->Start and End. Edit,
 * DeleteLink and RemoveFile do nothing while busy. LoadLinks remembers the chosen link's id so
 * ShowLinks can choose it again after rebuilding the tree. Choosing a node empties the list and
 * asks for that link's files, and ShowFiles drops an answer for a link no longer chosen. Links are
 * found by id in links_, and files by row in file_rows_, which must stay in step with the list's
 * rows.
 */
#include "ui/share_file_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "base/text_helpers.h"
#include "presentation/link_texts.h"
#include "ui/busy_mark.h"
#include "ui/gui_thread.h"
#include "ui/link_editor.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"
#include "ui/share_on_labels.h"

namespace vh::ui {
namespace {

using app::LinkResult;

// Every child node keeps its link id under this role. The root has none.
constexpr int kLinkIdRole = Qt::UserRole;

// Five columns, in the order ShowFiles adds a row's cells.
constexpr ReportColumn kColumns[] = {
    {"FileName", 170, Qt::AlignLeft, true}, {"Downloads", 76, Qt::AlignCenter, false},
    {"Size", 76, Qt::AlignRight, false},    {"Time", 112, Qt::AlignCenter, false},
    {"Path", 0, Qt::AlignLeft, false},
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The root is the only top-level node and stands for no link.
bool IsRoot(const QTreeWidgetItem* node) { return node != nullptr && node->parent() == nullptr; }

}  // namespace

ShareFileWindow::ShareFileWindow(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), questions_(std::move(questions)) {
  setObjectName(QStringLiteral("frmShareFile"));
  setWindowTitle(QStringLiteral("Shared Files"));
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);

  auto* title = new QLabel(QStringLiteral(
      "<span style=\"font-size: 15px; font-weight: bold; color: #1a237e;\">Shared Files</span>"
      "&nbsp;&nbsp;<span style=\"color: #78909c;\">Public links through which anyone can download your files.</span>"));
  title->setObjectName(QStringLiteral("lblCaption"));

  tree_ = new QTreeWidget();
  tree_->setObjectName(QStringLiteral("tvShareFile"));
  tree_->setHeaderHidden(true);
  tree_->setFixedWidth(170);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setStyleSheet(QStringLiteral("QTreeWidget { border: 1px solid #dfe3e8; outline: 0; }"
                                      "QTreeWidget::item { padding: 2px 0; }"
                                      "QTreeWidget::item:selected { background: rgb(217, 242, 255); color: #102a43; }"));
  // Every change of current node goes through ChooseNode, which reloads the file list.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { ChooseNode(node); });

  auto* lists = new QHBoxLayout();
  lists->setSpacing(10);
  lists->addWidget(tree_);
  lists->addWidget(BuildFiles(), 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(8);
  column->addWidget(title);
  column->addLayout(lists, 1);

  // busy_ must exist before LoadLinks, which starts it. BuildMenus must run before LoadLinks,
  // because the tree's handlers use the actions.
  busy_ = std::make_unique<BusyMark>(this, QStringLiteral("Please wait..."));
  BuildMenus();
  resize(760, 460);
  LoadLinks();
}

ShareFileWindow::~ShareFileWindow() = default;

QWidget* ShareFileWindow::BuildFiles() {
  auto* caption = new QLabel(QString::fromLatin1(presentation::kPublicLinkLabel));
  caption->setStyleSheet(QStringLiteral("color: #37474f; font-weight: bold;"));
  link_ = new QLineEdit();
  link_->setObjectName(QStringLiteral("lbledtLink"));
  link_->setReadOnly(true);
  link_->setFocusPolicy(Qt::ClickFocus);  // shown from its start, not selected by the tab key
  link_->setStyleSheet(QStringLiteral("QLineEdit { color: #1565c0; background: #f7f9fb; border: 1px solid #dfe3e8; "
                                      "border-radius: 3px; padding: 3px; }"));
  auto* copy = new NavigationPicture(QStringLiteral("imgCopy"), this);
  connect(copy, &NavigationPicture::clicked, this, &ShareFileWindow::Copy);
  auto* link_line = new QHBoxLayout();
  link_line->setSpacing(6);
  link_line->addWidget(caption);
  link_line->addWidget(link_, 1);
  link_line->addWidget(copy);

  files_ = new ReportList("lvShareFile", kColumns);
  files_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(files_, &QTableWidget::itemSelectionChanged, this, &ShareFileWindow::EnableActions);

  auto* edit = new NavigationPicture(QStringLiteral("imgEdit"), this);
  auto* remove = new NavigationPicture(QStringLiteral("imgDelete"), this);
  connect(edit, &NavigationPicture::clicked, this, &ShareFileWindow::Edit);
  connect(remove, &NavigationPicture::clicked, this, &ShareFileWindow::DeleteLink);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch();
  buttons->addWidget(edit);
  buttons->addWidget(remove);

  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addLayout(link_line);
  column->addWidget(files_, 1);
  // The labels get functions, not values, so they read the link text and the chosen link's name
  // when they call them.
  column->addWidget(ShareOnLabels([this] { return link_->text().toStdString(); },
                                  [this] {
                                    const app::FileLink* link = ChosenLink();
                                    return link ? link->name : std::string();
                                  }));
  column->addLayout(buttons);
  return box;
}

void ShareFileWindow::BuildMenus() {
  // Makes an action owned by the window, named for lookup, whose trigger calls the given member
  // function.
  auto action = [this](const char* object_name, const char* caption, void (ShareFileWindow::*slot)()) {
    auto* made = new QAction(QString::fromLatin1(caption), this);
    made->setObjectName(QString::fromLatin1(object_name));
    connect(made, &QAction::triggered, this, slot);
    return made;
  };
  edit_ = action("MenuEdit", "Edit", &ShareFileWindow::Edit);
  delete_ = action("MenuDelete", "delete", &ShareFileWindow::DeleteLink);
  remove_ = action("MenuRemove", "Remove", &ShareFileWindow::RemoveFile);
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right-click on a node makes it current first; through currentItemChanged this also reloads
    // its files. The actions are then enabled for that node.
    if (QTreeWidgetItem* node = tree_->itemAt(at)) tree_->setCurrentItem(node);
    EnableActions();
    QMenu menu(this);
    menu.addActions({edit_, delete_});
    menu.exec(tree_->viewport()->mapToGlobal(at));
  });
  connect(files_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right-click on a row selects it, so Remove acts on that row. On empty space the selection
    // stays as it was.
    if (QTableWidgetItem* item = files_->itemAt(at)) files_->selectRow(item->row());
    EnableActions();
    QMenu menu(this);
    menu.addAction(remove_);
    menu.exec(files_->viewport()->mapToGlobal(at));
  });
  EnableActions();
}

void ShareFileWindow::EnableActions() {
  // Edit and delete need a chosen link. Remove needs a selected file row.
  edit_->setEnabled(ChosenLink() != nullptr);
  delete_->setEnabled(ChosenLink() != nullptr);
  remove_->setEnabled(ChosenFile() != nullptr);
}

const app::FileLink* ShareFileWindow::ChosenLink() const {
  const QTreeWidgetItem* node = tree_->currentItem();
  // Null for no node, for the root, and for an id no longer in links_.
  if (node == nullptr || IsRoot(node)) return nullptr;
  const std::int64_t id = node->data(0, kLinkIdRole).toLongLong();
  const auto found = std::find_if(links_.begin(), links_.end(), [id](const app::FileLink& l) { return l.id == id; });
  return found == links_.end() ? nullptr : &*found;
}

const app::LinkedFile* ShareFileWindow::ChosenFile() const {
  const int row = files_->SelectedRow();
  // The pointer points into file_rows_ and holds only until file_rows_ changes.
  return row >= 0 && row < static_cast<int>(file_rows_.size()) ? &file_rows_[static_cast<std::size_t>(row)] : nullptr;
}

void ShareFileWindow::LoadLinks() {
  if (!commands_.list_links) return;
  // Remembers the chosen link so that it is chosen again once the new listing is shown.
  if (const app::FileLink* link = ChosenLink()) choose_after_load_ = link->id;
  busy_->Start(tree_);
  commands_.list_links(ToWindow<app::LinkListing, ShareFileWindow>(
      this, [](ShareFileWindow& window, app::LinkListing listing) { window.ShowLinks(std::move(listing)); }));
}

void ShareFileWindow::ShowLinks(app::LinkListing listing) {
  busy_->End();
  // exchange clears the remembered id, so a later load cannot reuse an older choice.
  const std::optional<std::int64_t> choose = std::exchange(choose_after_load_, std::nullopt);
  // On failure the tree and links_ keep their old contents.
  if (listing.result != LinkResult::kDone) {
    ShowFailure(listing.result);
    Q_EMIT linksShown();
    return;
  }
  links_ = std::move(listing.links);
  {
    // Signals are blocked so that clearing and refilling do not call ChooseNode for each item. The
    // single setCurrentItem below does that.
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_, {QString::fromLatin1(presentation::kLinksRoot)});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    for (const app::FileLink& link : links_) {
      auto* node = new QTreeWidgetItem(root, {Text(link.name)});
      node->setIcon(0, style()->standardIcon(QStyle::SP_FileLinkIcon));
      node->setData(0, kLinkIdRole, QVariant::fromValue<qlonglong>(link.id));
      node->setToolTip(0, Text(link.public_url));
    }
    root->setExpanded(true);
  }
  QTreeWidgetItem* chosen = nullptr;
  // The remembered link is chosen if it is still listed. Otherwise the root is chosen, and the
  // list stays empty.
  for (int i = 0; choose && i < tree_->topLevelItem(0)->childCount(); ++i)
    if (tree_->topLevelItem(0)->child(i)->data(0, kLinkIdRole).toLongLong() == *choose)
      chosen = tree_->topLevelItem(0)->child(i);
  // The signal comes before setCurrentItem, so its receivers run before ChooseNode asks for the
  // chosen link's files.
  Q_EMIT linksShown();
  tree_->setCurrentItem(chosen != nullptr ? chosen : tree_->topLevelItem(0));
}

void ShareFileWindow::ChooseNode(QTreeWidgetItem* node) {
  // The list empties first, so choosing the root or an unknown node leaves it empty.
  files_->Clear();
  file_rows_.clear();
  const app::FileLink* link = ChosenLink();
  link_->setText(link ? Text(link->public_url) : QString());
  link_->setCursorPosition(0);
  EnableActions();
  if (node == nullptr || link == nullptr || !commands_.list_link_files) return;
  // The id is copied, because links_ may be replaced before the answer comes.
  const std::int64_t link_id = link->id;
  busy_->Start(tree_);
  commands_.list_link_files(link_id, ToWindow<app::LinkFilesListing, ShareFileWindow>(
                                         this, [link_id](ShareFileWindow& window, app::LinkFilesListing listing) {
                                           window.ShowFiles(link_id, std::move(listing));
                                         }));
}

void ShareFileWindow::ShowFiles(std::int64_t link_id, app::LinkFilesListing listing) {
  // End is called even for an answer that is then dropped, which keeps Start and End paired.
  busy_->End();
  // An answer overtaken by another choice is dropped.
  const app::FileLink* link = ChosenLink();
  if (link == nullptr || link->id != link_id) return;
  if (listing.result != LinkResult::kDone) {
    // A window of its own closes; the page stays, with the list empty.
    ShowFailure(listing.result, isWindow());
    Q_EMIT filesShown();
    if (isWindow()) close();
    return;
  }
  file_rows_ = std::move(listing.files);
  // The size cell stays blank when size_here has no value.
  for (const app::LinkedFile& file : file_rows_)
    files_->AddRow({Text(file.file_name), QString::number(file.download_count),
                    file.size_here ? Text(base::FormatSizeText(*file.size_here)) : QString(),
                    Text(presentation::LinkTimeColumn(file.created)), Text(file.local_path)});
  EnableActions();
  Q_EMIT filesShown();
}

void ShareFileWindow::Copy() {
  if (!link_->text().isEmpty()) QGuiApplication::clipboard()->setText(link_->text());
}

void ShareFileWindow::Edit() {
  const app::FileLink* link = ChosenLink();
  if (link == nullptr || busy_->running()) return;
  // Only one editor is open at a time. With WA_DeleteOnClose, the one it replaces is destroyed
  // once it closes.
  if (editor_) editor_->close();
  editor_ = new LinkEditor(commands_, questions_);
  editor_->setAttribute(Qt::WA_DeleteOnClose);
  // The name or the files may have changed: the list is read again.
  connect(editor_, &LinkEditor::saved, this, &ShareFileWindow::LoadLinks);
  editor_->OpenForLink(link->name);
  editor_->show();
  editor_->raise();
}

void ShareFileWindow::DeleteLink() {
  const app::FileLink* link = ChosenLink();
  if (link == nullptr || !commands_.delete_link || busy_->running()) return;
  // Declining the question sends nothing.
  if (!questions_.ask(this, presentation::DeleteLinkQuestion(link->name), QMessageBox::Question)) return;
  const std::int64_t link_id = link->id;
  busy_->Start(tree_);
  commands_.delete_link(link_id, ToWindow<LinkResult, ShareFileWindow>(
                                     this, [link_id](ShareFileWindow& window, LinkResult result) {
                                       window.LinkDeleted(link_id, result);
                                     }));
}

void ShareFileWindow::LinkDeleted(std::int64_t link_id, LinkResult result) {
  busy_->End();
  if (result == LinkResult::kDone) {
    // Only the deleted link is removed from links_ and from the tree, without reading the list
    // again. Choosing the root then empties the file list through ChooseNode.
    std::erase_if(links_, [link_id](const app::FileLink& l) { return l.id == link_id; });
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    for (int i = 0; root != nullptr && i < root->childCount(); ++i)
      if (root->child(i)->data(0, kLinkIdRole).toLongLong() == link_id) delete root->child(i);
    tree_->setCurrentItem(root);
  } else {
    ShowFailure(result);
  }
  Q_EMIT changeAnswered();
}

void ShareFileWindow::RemoveFile() {
  const app::LinkedFile* file = ChosenFile();
  if (file == nullptr || !commands_.remove_link_file || busy_->running()) return;
  if (!questions_.ask(this, presentation::RemoveLinkFileQuestion(file->file_name), QMessageBox::Question)) return;
  // The file is copied, because the answer may come after file_rows_ has changed and the pointer
  // into it is no longer valid.
  const app::LinkedFile removed = *file;
  busy_->Start(files_);
  commands_.remove_link_file(removed, ToWindow<LinkResult, ShareFileWindow>(
                                          this, [removed](ShareFileWindow& window, LinkResult result) {
                                            window.FileRemoved(removed, result);
                                          }));
}

void ShareFileWindow::FileRemoved(const app::LinkedFile& removed, LinkResult result) {
  busy_->End();
  if (result != LinkResult::kDone) {
    ShowFailure(result);
  } else {
    for (std::size_t row = 0; row < file_rows_.size(); ++row) {
      // Rows are matched by folder and file name, not by row number, since rows may have changed
      // meanwhile. Only the first match is removed.
      if (file_rows_[row].folder_id != removed.folder_id || file_rows_[row].file_name != removed.file_name) continue;
      // The row and its entry are removed at the same index, which keeps the list and file_rows_
      // aligned.
      files_->removeRow(static_cast<int>(row));
      file_rows_.erase(file_rows_.begin() + static_cast<std::ptrdiff_t>(row));
      break;
    }
    EnableActions();
  }
  Q_EMIT changeAnswered();
}

void ShareFileWindow::ShowFailure(LinkResult result, bool closing) {
  // When the window is closing, the message box gets no parent, so it does not go with the window
  // it is about.
  ShowMessageBox(QMessageBox::Warning, QStringLiteral("Vanehold"), Text(presentation::LinkFailureText(result, {})),
                 QStringLiteral("linkMessage"), closing ? nullptr : this);
}

}  // namespace vh::ui
