/*
 * Runs the address book window: a group list on the left and the contacts of its chosen entry on
 * the right. The group list holds an all-contacts entry, one entry per group, a recent-contacts
 * entry at the end and, while a name is typed, a temporary new-group entry; each entry carries its
 * kind and group id in item data. Choosing an entry loads contacts for the matching query, and
 * answers overtaken by a later choice are dropped. Group names are typed in place, with the edit
 * kept in `edit_kind_`, `edited_` and `old_caption_` until the queued GroupEdited call. Changes go
 * through Send: it disables a list and waits, then runs the follow-up under Reload, so the next
 * contacts shown also emit changeAnswered.
 */
#include "ui/friend_window.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "presentation/address_book_texts.h"
#include "ui/add_friend_dialog.h"
#include "ui/contact_pictures.h"
#include "ui/gui_thread.h"
#include "ui/report_list.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

using app::ContactOutcome;
using app::ContactResult;
using presentation::AddressBookChange;

// On an entry of the group list: what it is, and the group's id.
constexpr int kEntryRole = Qt::UserRole;
// The group id is 0 on the all and recent entries and -1 on the new-group entry.
constexpr int kGroupIdRole = Qt::UserRole + 1;
// Stored as an int under kEntryRole and read back by KindOf.
enum Entry { kAllEntry, kGroupEntry, kRecentEntry, kNewGroupEntry };

// The five columns match, in order, the five texts that ShowContacts adds per row; the last two
// hold the group and contact ids.
constexpr ReportColumn kColumns[] = {
    {"Name", 150, Qt::AlignLeft, false}, {"Email", 200, Qt::AlignLeft, true}, {"Group", 120, Qt::AlignLeft, false},
    {"Groupid", 0, Qt::AlignLeft, false}, {"Frendid", 0, Qt::AlignLeft, false},
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

QLabel* Heading(const char* caption) {
  auto* label = new QLabel(QString::fromLatin1(caption));
  label->setStyleSheet(QStringLiteral("font-weight: bold; color: #37474f;"));
  return label;
}

// A command under a list, drawn as a link.
QToolButton* LinkButton(const char* object_name, const char* caption) {
  auto* button = new QToolButton();
  button->setObjectName(QString::fromLatin1(object_name));
  button->setText(QStringLiteral("+  ") + QString::fromLatin1(caption));
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoRaise(true);
  button->setStyleSheet(QStringLiteral("QToolButton { color: #1565c0; border: none; padding: 2px 0; }"
                                       "QToolButton:hover { text-decoration: underline; }"
                                       "QToolButton:disabled { color: #90a4ae; }"));
  return button;
}

QListWidgetItem* Entry(const QString& caption, Entry kind, std::int64_t group_id, GroupPicture picture) {
  auto* item = new QListWidgetItem(GroupIcon(picture), caption);
  item->setData(kEntryRole, kind);
  item->setData(kGroupIdRole, QVariant::fromValue<qlonglong>(group_id));
  return item;
}

// A null item gives -1, which matches no Entry value, so "no entry" behaves like an unknown kind.
int KindOf(const QListWidgetItem* item) { return item ? item->data(kEntryRole).toInt() : -1; }

}  // namespace

// The dialog is created after BuildContacts because its requestStarted handler disables
// `contacts_`; a successful dialog request reloads the contacts, so changeAnswered is emitted only
// once they are shown, while a failed one emits it at once.
FriendWindow::FriendWindow(TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), questions_(std::move(questions)) {
  setObjectName(QStringLiteral("frmFriend"));
  setWindowTitle(QStringLiteral("My Friend"));
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);

  auto* title = new QLabel(QStringLiteral(
      "<span style=\"font-size: 15px; font-weight: bold; color: #1a237e;\">My Friend</span>"
      "&nbsp;&nbsp;<span style=\"color: #78909c;\">The people you share folders with, sorted into groups.</span>"));
  title->setObjectName(QStringLiteral("lblCaption"));
  auto* lists = new QHBoxLayout();
  lists->setSpacing(12);
  lists->addWidget(BuildGroups());
  lists->addWidget(BuildContacts(), 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 10);
  column->setSpacing(10);
  column->addWidget(title);
  column->addLayout(lists, 1);

  dialog_ = new AddFriendDialog(commands_, this);
  connect(dialog_, &AddFriendDialog::requestStarted, this, [this] { StartWaiting(contacts_); });
  connect(dialog_, &AddFriendDialog::requestAnswered, this, [this](bool done) {
    EndWaiting();
    if (done)
      Reload([](FriendWindow& window) { window.LoadContacts(); });
    else
      Q_EMIT changeAnswered();
  });
  waiting_ = new WaitingPanel(this, QStringLiteral("Please wait..."));
  BuildMenus();
  resize(720, 460);
  // With no entry current yet, no entry is chosen after the first load, and the contacts come from
  // the all-contacts query.
  LoadGroups();
}

FriendWindow::~FriendWindow() {
  // StartWaiting set an application-wide wait cursor that only EndWaiting restores; without this
  // the cursor would outlive the window.
  if (waiting_->running()) QApplication::restoreOverrideCursor();
}

QWidget* FriendWindow::BuildGroups() {
  groups_ = new QListWidget();
  groups_->setObjectName(QStringLiteral("lvGroup"));
  groups_->setIconSize(QSize(kGroupPictureSize, kGroupPictureSize));
  groups_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  groups_->setContextMenuPolicy(Qt::CustomContextMenu);
  groups_->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #dfe3e8; outline: 0; }"
                                        "QListWidget::item { padding: 3px 2px; }"
                                        "QListWidget::item:selected { background: rgb(217, 242, 255); color: #102a43; }"));
  connect(groups_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // Ignored while a name is being typed and for the new-group entry, which has no contacts;
    // AddGroupEntry sets `edit_kind_` before choosing the new entry for this reason.
    if (edit_kind_.isEmpty() && KindOf(item) != kNewGroupEntry) LoadContacts();
  });
  // The end of typing a group's name: committed (Enter, or the focus left) or cancelled (Esc).
  connect(groups_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
            // A null cast gives empty text; the text and the Esc hint (RevertModelCache) are
            // captured now because the editor may be gone when the queued call runs.
            auto* line = qobject_cast<QLineEdit*>(editor);
            // After the view has let the editor go: disabling the list meanwhile would end it twice.
            QMetaObject::invokeMethod(
                this,
                [this, text = line ? line->text() : QString(), cancelled = hint == QAbstractItemDelegate::RevertModelCache] {
                  GroupEdited(text, cancelled);
                },
                Qt::QueuedConnection);
          });

  auto* add = LinkButton("lblAddGroup", "Add a Group");
  connect(add, &QToolButton::clicked, this, &FriendWindow::AddGroupEntry);
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(Heading("Groups"));
  column->addWidget(groups_, 1);
  column->addWidget(add, 0, Qt::AlignLeft);
  box->setFixedWidth(190);
  return box;
}

QWidget* FriendWindow::BuildContacts() {
  contacts_ = new ReportList("lvFriend", kColumns);
  contacts_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(contacts_, &QTableWidget::itemSelectionChanged, this, &FriendWindow::EnableActions);
  connect(contacts_, &QTableWidget::cellDoubleClicked, this, &FriendWindow::EditFriend);

  auto* add = LinkButton("lblAddFriend", "Add a Friend");
  connect(add, &QToolButton::clicked, this, &FriendWindow::AddFriend);
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(Heading("Contacts"));
  column->addWidget(contacts_, 1);
  column->addWidget(add, 0, Qt::AlignLeft);
  return box;
}

void FriendWindow::BuildMenus() {
  auto action = [this](const char* object_name, const char* caption, std::function<void()> slot) {
    auto* made = new QAction(QString::fromLatin1(caption), this);
    made->setObjectName(QString::fromLatin1(object_name));
    connect(made, &QAction::triggered, this, std::move(slot));
    return made;
  };
  add_group_ = action("MenuAddGroup", "Add a Group", [this] { AddGroupEntry(); });
  rename_group_ = action("MenuRenameGroup", "Rename", [this] { RenameGroup(); });
  delete_group_ = action("MenuDeleteGroup", "Delete", [this] { DeleteGroup(); });
  refresh_ = action("Reflash1", "Refresh", [this] { LoadGroups(); });
  add_friend_ = action("MenuAddFriend", "Add a Friend", [this] { AddFriend(); });
  edit_friend_ = action("MenuEditFriend", "Edit", [this] { EditFriend(); });
  delete_friend_ = action("MenuDeleteFriend", "Delete", [this] { DeleteFriend(); });

  connect(groups_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Right-clicking an entry makes it current first, so the menu's actions apply to it; clicking
    // empty space keeps the current entry.
    if (QListWidgetItem* item = groups_->itemAt(at)) groups_->setCurrentItem(item);
    EnableActions();
    QMenu menu(this);
    menu.addActions({add_group_, rename_group_, delete_group_});
    menu.addSeparator();
    menu.addAction(refresh_);
    menu.exec(groups_->viewport()->mapToGlobal(at));
  });
  connect(contacts_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Likewise selects the contact under the pointer before the menu's actions are enabled.
    if (QTableWidgetItem* item = contacts_->itemAt(at)) contacts_->selectRow(item->row());
    EnableActions();
    QMenu menu(this);
    menu.addActions({add_friend_, edit_friend_, delete_friend_});
    menu.exec(contacts_->viewport()->mapToGlobal(at));
  });
  EnableActions();
}

void FriendWindow::EnableActions() {
  // Rename and delete need a real group entry; edit and delete friend need a selected row that has
  // a contact behind it.
  const bool group = ChosenGroup() != nullptr;
  rename_group_->setEnabled(group);
  delete_group_->setEnabled(group);
  const bool contact = ChosenContact() != nullptr;
  edit_friend_->setEnabled(contact);
  delete_friend_->setEnabled(contact);
}

QListWidgetItem* FriendWindow::ChosenGroup() const {
  QListWidgetItem* item = groups_->currentItem();
  return KindOf(item) == kGroupEntry ? item : nullptr;
}

const app::Contact* FriendWindow::ChosenContact() const {
  const int row = contacts_->SelectedRow();
  // The row is mapped to `contact_list_` by position, as ShowContacts adds the rows in that order.
  return row >= 0 && row < static_cast<int>(contact_list_.size()) ? &contact_list_[static_cast<std::size_t>(row)]
                                                                   : nullptr;
}

void FriendWindow::LoadGroups(std::optional<std::int64_t> choose_group) {
  if (!commands_.list_groups) return;
  // The entry chosen now is chosen again, unless the caller names another.
  if (!choose_group) {
    if (QListWidgetItem* item = groups_->currentItem()) {
      const int kind = KindOf(item);
      choose_group = kind == kGroupEntry ? item->data(kGroupIdRole).toLongLong() : kind == kRecentEntry ? -2 : -1;
    }
  }
  commands_.list_groups(ToWindow<std::vector<app::ContactGroup>, FriendWindow>(
      this, [choose_group](FriendWindow& window, std::vector<app::ContactGroup> groups) {
        window.ShowGroups(std::move(groups), choose_group);
      }));
}

void FriendWindow::ShowGroups(std::vector<app::ContactGroup> groups, std::optional<std::int64_t> choose_group) {
  group_list_ = std::move(groups);
  {
    // Blocked so that clearing and rebuilding does not load contacts once per change; LoadContacts
    // runs once below.
    const QSignalBlocker quiet(groups_);
    groups_->clear();
    groups_->addItem(Entry(QString::fromLatin1(presentation::kAllContacts), kAllEntry, 0, GroupPicture::kAllContacts));
    for (const app::ContactGroup& group : group_list_)
      groups_->addItem(Entry(Text(group.name), kGroupEntry, group.id, GroupPicture::kGroup));
    groups_->addItem(
        Entry(QString::fromLatin1(presentation::kRecentContacts), kRecentEntry, 0, GroupPicture::kRecent));
    // With no match, for example a deleted group's id, no entry is current, and QueryOfChosen
    // falls back to all contacts.
    for (int row = 0; choose_group && row < groups_->count(); ++row) {
      QListWidgetItem* item = groups_->item(row);
      const int kind = KindOf(item);
      if ((kind == kGroupEntry && item->data(kGroupIdRole).toLongLong() == *choose_group) ||
          (kind == kAllEntry && *choose_group == -1) || (kind == kRecentEntry && *choose_group == -2))
        groups_->setCurrentItem(item);
    }
  }
  Q_EMIT groupsShown();
  LoadContacts();
}

// The default case covers the all entry, the new-group entry and no current entry.
app::ContactQuery FriendWindow::QueryOfChosen() const {
  const QListWidgetItem* item = groups_->currentItem();
  switch (KindOf(item)) {
    case kRecentEntry: return {app::ContactQuery::View::kRecent, 0};
    case kGroupEntry: return {app::ContactQuery::View::kGroup, item->data(kGroupIdRole).toLongLong()};
    default: return {app::ContactQuery::View::kAll, 0};
  }
}

void FriendWindow::LoadContacts() {
  if (!commands_.list_contacts) return;
  const app::ContactQuery query = QueryOfChosen();
  commands_.list_contacts(query, ToWindow<std::vector<app::Contact>, FriendWindow>(
                                     this, [query](FriendWindow& window, std::vector<app::Contact> contacts) {
                                       // An answer overtaken by another choice is dropped.
                                       const app::ContactQuery now = window.QueryOfChosen();
                                       if (now.view != query.view || now.group_id != query.group_id) return;
                                       window.ShowContacts(std::move(contacts));
                                     }));
}

void FriendWindow::ShowContacts(std::vector<app::Contact> contacts) {
  contact_list_ = std::move(contacts);
  contacts_->Clear();
  for (const app::Contact& contact : contact_list_)
    contacts_->AddRow({Text(contact.name), Text(contact.email), Text(presentation::GroupColumn(contact)),
                       QString::number(contact.group_id), QString::number(contact.id)});
  EnableActions();
  Q_EMIT contactsShown();
  // Emitted once for each Reload: the flag is cleared here by the first contacts that are shown.
  if (std::exchange(answer_pending_, false)) Q_EMIT changeAnswered();
}

// The flag is set before `reload` runs; if the reload never shows contacts (no list command, or an
// overtaken answer), the flag waits for a later ShowContacts.
void FriendWindow::Reload(const std::function<void(FriendWindow&)>& reload) {
  answer_pending_ = true;
  reload(*this);
}

void FriendWindow::AddGroupEntry() {
  if (!edit_kind_.isEmpty() || waiting_->running()) return;
  QListWidgetItem* entry =
      Entry(QString::fromLatin1(presentation::kNewGroupPrompt), kNewGroupEntry, -1, GroupPicture::kGroup);
  entry->setFlags(entry->flags() | Qt::ItemIsEditable);
  // The temporary entry goes second to last, and the next group load removes it.
  groups_->insertItem(groups_->count() - 1, entry);  // before "Recent Contacts"
  edit_kind_ = QStringLiteral("add");
  edited_ = entry;
  old_caption_ = entry->text();
  groups_->setCurrentItem(entry);
  groups_->editItem(entry);
}

void FriendWindow::RenameGroup() {
  QListWidgetItem* item = ChosenGroup();
  if (item == nullptr || !edit_kind_.isEmpty() || waiting_->running()) return;
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  edit_kind_ = QStringLiteral("rename");
  edited_ = item;
  old_caption_ = item->text();
  groups_->editItem(item);
}

void FriendWindow::GroupEdited(const QString& text, bool cancelled) {
  // Both fields are cleared first, so a second close of the same editor finds nothing and returns.
  const QString kind = std::exchange(edit_kind_, QString());
  QListWidgetItem* item = std::exchange(edited_, nullptr);
  if (kind.isEmpty() || item == nullptr) return;
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  const QString old_caption = old_caption_;
  if (cancelled) {
    if (kind == QLatin1String("add")) {
      // The new entry goes; the editor still holds it now.
      Reload([](FriendWindow& window) { window.LoadGroups(-1); });
    } else {
      // A cancelled rename puts back the caption saved when editing began.
      item->setText(old_caption);
      Q_EMIT changeAnswered();
    }
    return;
  }
  if (kind == QLatin1String("add")) {
    if (!commands_.add_group) return;
    Send(groups_, [this, name = text.toStdString()](app::Done<ContactOutcome> done) {
      commands_.add_group(name, std::move(done));
    }, [](FriendWindow& window, ContactOutcome outcome) {
      window.ShowMessage(AddressBookChange::kGroup, outcome.result);
      // Added: the new group is chosen; refused: its entry goes.
      window.LoadGroups(outcome.result == ContactResult::kDone ? outcome.id : -1);
    });
    return;
  }
  if (!commands_.rename_group) return;
  // Read from item data before sending, because the reload afterwards deletes this item.
  const std::int64_t group_id = item->data(kGroupIdRole).toLongLong();
  Send(groups_, [this, group_id, name = text.toStdString()](app::Done<ContactOutcome> done) {
    commands_.rename_group(group_id, name, std::move(done));
  }, [group_id](FriendWindow& window, ContactOutcome outcome) {
    window.ShowMessage(AddressBookChange::kGroup, outcome.result);
    // The caption as the tables now hold it: renamed, or as it was.
    window.LoadGroups(group_id);
  });
}

void FriendWindow::DeleteGroup() {
  QListWidgetItem* item = ChosenGroup();
  if (item == nullptr || !commands_.delete_group || waiting_->running()) return;
  // The id is read before the question, so the item is no longer needed once it is answered.
  const std::int64_t group_id = item->data(kGroupIdRole).toLongLong();
  if (!questions_.ask(this, presentation::DeleteGroupQuestion(item->text().toStdString()), QMessageBox::Question))
    return;
  Send(groups_, [this, group_id](app::Done<ContactOutcome> done) { commands_.delete_group(group_id, std::move(done)); },
       [group_id](FriendWindow& window, ContactOutcome outcome) {
         window.ShowMessage(AddressBookChange::kGroup, outcome.result);
         // Its contacts stay, in no group: every contact is listed again with its group column.
         window.LoadGroups(outcome.result == ContactResult::kDone ? -1 : group_id);
       });
}

void FriendWindow::AddFriend() {
  if (waiting_->running()) return;
  const QListWidgetItem* group = ChosenGroup();
  // The dialog is opened preset to the chosen group's caption, or to the all-contacts caption when
  // the all, recent or no entry is chosen.
  dialog_->OpenToAdd(group_list_, group ? group->text().toStdString() : presentation::kAllContacts);
}

void FriendWindow::EditFriend() {
  const app::Contact* contact = ChosenContact();
  if (contact == nullptr || waiting_->running()) return;
  dialog_->OpenToEdit(group_list_, *contact);
}

void FriendWindow::DeleteFriend() {
  const app::Contact* contact = ChosenContact();
  if (contact == nullptr || !commands_.delete_contact || waiting_->running()) return;
  // Copied before the question, since the question can let a reload replace `contact_list_`.
  const std::int64_t contact_id = contact->id;
  if (!questions_.ask(this, presentation::DeleteContactQuestion(contact->email), QMessageBox::Question)) return;
  Send(contacts_,
       [this, contact_id](app::Done<ContactOutcome> done) { commands_.delete_contact(contact_id, std::move(done)); },
       [](FriendWindow& window, ContactOutcome outcome) {
         window.ShowMessage(AddressBookChange::kContactDeletion, outcome.result);
         // Only contacts are read again, because deleting a contact leaves the group list
         // unchanged.
         window.LoadContacts();
       });
}

void FriendWindow::Send(QWidget* list, const std::function<void(app::Done<ContactOutcome>)>& change,
                        std::function<void(FriendWindow&, ContactOutcome)> done) {
  // The list is disabled and the busy mark shown before the change is sent; both are undone by
  // EndWaiting when the answer arrives.
  StartWaiting(list);
  change(ToWindow<ContactOutcome, FriendWindow>(
      this, [done = std::move(done)](FriendWindow& window, ContactOutcome outcome) {
        window.EndWaiting();
        // `done` is taken by reference, which holds because Reload calls the lambda before it
        // returns.
        window.Reload([&done, outcome](FriendWindow& shown) { done(shown, outcome); });
      }));
}

void FriendWindow::StartWaiting(QWidget* list) {
  // A second start is ignored, so `waiting_list_` keeps the list disabled first and the cursor
  // override is pushed only once.
  if (waiting_->running()) return;
  waiting_list_ = list;
  list->setEnabled(false);
  waiting_->Start();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void FriendWindow::EndWaiting() {
  if (!waiting_->running()) return;
  QApplication::restoreOverrideCursor();
  waiting_->End();
  if (waiting_list_) waiting_list_->setEnabled(true);
}

void FriendWindow::ShowMessage(AddressBookChange change, ContactResult result) {
  const presentation::MessageText message = presentation::AddressBookMessage(change, result);
  // Results whose message text is empty show no box.
  if (message.text.empty()) return;
  ShowMessageBox(QMessageBox::Warning, Text(message.caption), Text(message.text), QStringLiteral("friendMessage"),
                 this);
}

}  // namespace vh::ui
