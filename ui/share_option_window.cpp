/*
 * Lets the user share the folder at path_ and choose its members. The constructor builds every
 * widget and asks open_folder_share for the folder. ShowShare then fills rows_, the message and
 * the link, emits opened, and starts LoadContacts, whose group and contact answers fill the tool
 * box and end in contactsShown. Members come from a double-clicked contact or a typed address
 * (add_contact), and Remove drops or uninvites them. Invite sends the rows that have not yet been
 * invited through share_folder. Every request runs between StartWaiting and EndWaiting, which pair
 * the waiting panel with the application's override cursor.
 */
#include "ui/share_option_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/contact_rules.h"
#include "presentation/share_texts.h"
#include "ui/contact_pictures.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

// On a contact of a contact list: its name and address.
constexpr int kNameRole = Qt::UserRole;
// AppendContact writes both roles and the double-click handler in AddContactPanel reads them back,
// so the two must stay in step.
constexpr int kEmailRole = Qt::UserRole + 1;

// The member list's two columns, matched by the two texts ShowMembers gives each AddRow: the
// member's text and its invited_at time.
constexpr ReportColumn kColumns[] = {
    {"Name", 250, Qt::AlignLeft, true},
    {"In time", 140, Qt::AlignLeft, false},
};

// Every service string shown in the window passes through here as UTF-8.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// A bold section title; BuildMembers keeps its label and later overwrites the text with the
// running member count.
QLabel* Heading(const char* caption) {
  auto* label = new QLabel(QString::fromLatin1(caption));
  label->setStyleSheet(QStringLiteral("font-weight: bold; color: #37474f;"));
  return label;
}

// Used by every contact list, so the All Contacts panel and each group panel look alike; the
// selected colour matches the tool box's selected tab.
QString ListStyle() {
  return QStringLiteral("QListWidget { border: none; outline: 0; }"
                        "QListWidget::item { padding: 3px 2px; }"
                        "QListWidget::item:selected { background: rgb(217, 242, 255); color: #102a43; }");
}

}  // namespace

// The window is built completely before the service is asked, so ShowShare only has to fill it.
// Invite stays disabled until a share opens with kDone. Without open_folder_share, the window
// keeps only the path heading and never emits opened.
ShareOptionWindow::ShareOptionWindow(std::string path, TrayCommands commands, UserQuestions questions, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), commands_(std::move(commands)), questions_(std::move(questions)) {
  setObjectName(QStringLiteral("frmShareOption"));
  setWindowTitle(QString::fromLatin1(presentation::kShareOptionCaption));
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);

  heading_ = new QLabel();
  heading_->setObjectName(QStringLiteral("lblCaption"));
  heading_->setTextFormat(Qt::RichText);
  auto* lists = new QHBoxLayout();
  lists->setSpacing(12);
  lists->addWidget(BuildContacts());
  lists->addWidget(BuildMembers(), 1);

  invite_ = new NavigationPicture(QStringLiteral("imgInvite"), this);
  invite_->setToolTip(QStringLiteral("Share the folder with the members and send them the invitation"));
  invite_->setEnabled(false);
  connect(invite_, &NavigationPicture::clicked, this, &ShareOptionWindow::Invite);
  auto* cancel = new NavigationPicture(QStringLiteral("imgCancel"), this);
  connect(cancel, &NavigationPicture::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(invite_);
  buttons->addWidget(cancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  column->addWidget(heading_);
  column->addLayout(lists, 1);
  column->addWidget(BuildMessage());
  column->addLayout(buttons);
  waiting_ = new WaitingPanel(this, QStringLiteral("Please wait..."));
  resize(720, 540);

  // A provisional heading with the caption and the HTML-escaped path; ShowShare replaces it once
  // the folder's name is known.
  heading_->setText(
      QStringLiteral("<span style=\"font-size: 15px; font-weight: bold; color: #1a237e;\">%1</span>"
                     "&nbsp;&nbsp;<span style=\"color: #78909c;\">%2</span>")
          .arg(QString::fromLatin1(presentation::kShareOptionCaption), Text(path_).toHtmlEscaped()));
  if (!commands_.open_folder_share) return;
  // The panel and the wait cursor stay until ShowShare calls EndWaiting.
  StartWaiting(QStringLiteral("Loading..."));
  commands_.open_folder_share(path_, ToWindow<app::FolderShare, ShareOptionWindow>(
                                         this, [](ShareOptionWindow& window, app::FolderShare folder_share) {
                                           window.ShowShare(std::move(folder_share));
                                         }));
}

// StartWaiting pushed an override cursor. If the window is destroyed while a request is still out,
// this pops it so the application is not left with the wait cursor.
ShareOptionWindow::~ShareOptionWindow() {
  if (waiting_->running()) QApplication::restoreOverrideCursor();
}

// Both the Add button and Return in the field go to AddAddress. The tool box starts with the All
// Contacts panel only; ShowGroups appends one panel per group.
QWidget* ShareOptionWindow::BuildContacts() {
  email_ = new QLineEdit();
  email_->setObjectName(QStringLiteral("edtEmail"));
  email_->setPlaceholderText(QStringLiteral("name@example.com"));
  auto* add = new QPushButton(QStringLiteral("Add"));
  add->setObjectName(QStringLiteral("btnAdd"));
  add->setCursor(Qt::PointingHandCursor);
  connect(add, &QPushButton::clicked, this, &ShareOptionWindow::AddAddress);
  connect(email_, &QLineEdit::returnPressed, this, &ShareOptionWindow::AddAddress);
  auto* typed = new QHBoxLayout();
  typed->setSpacing(6);
  typed->addWidget(email_, 1);
  typed->addWidget(add);

  contacts_ = new QToolBox();
  contacts_->setObjectName(QStringLiteral("tbContacts"));
  contacts_->setStyleSheet(QStringLiteral("QToolBox::tab { background: #eef2f6; border: 1px solid #dfe3e8;"
                                          " border-radius: 3px; color: #37474f; padding-left: 6px; }"
                                          "QToolBox::tab:selected { background: #d9f2ff; font-weight: bold; }"));
  all_contacts_ = AddContactPanel(QStringLiteral("CpnlAllContacts"), QStringLiteral("lvGroup"),
                                  QStringLiteral("All Contacts"));

  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(Heading("Contacts"));
  column->addLayout(typed);
  column->addWidget(contacts_, 1);
  auto* hint = new QLabel(QStringLiteral("Double-click a contact to add it to the members."));
  hint->setStyleSheet(QStringLiteral("color: #78909c;"));
  hint->setWordWrap(true);
  column->addWidget(hint);
  box->setFixedWidth(240);
  return box;
}

// A double-click on the list adds that contact as a member with id 0 that is neither invited nor
// own; AddMember ignores it if its address is already listed. The list is returned empty so that
// the caller can fill it when the service answers.
QListWidget* ShareOptionWindow::AddContactPanel(const QString& panel_name, const QString& list_name,
                                                const QString& caption) {
  auto* list = new QListWidget();
  list->setObjectName(list_name);
  list->setIconSize(QSize(kGroupPictureSize, kGroupPictureSize));
  list->setStyleSheet(ListStyle());
  connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    AddMember({{0, item->data(kEmailRole).toString().toStdString(), item->data(kNameRole).toString().toStdString(), {}},
               false,
               false});
  });
  // A panel of the tool box: opening one closes the one open before.
  auto* panel = new QWidget();
  panel->setObjectName(panel_name);
  auto* inside = new QVBoxLayout(panel);
  inside->setContentsMargins(0, 0, 0, 0);
  inside->addWidget(list);
  // Every panel, the group panels included, gets the All Contacts picture.
  contacts_->addItem(panel, GroupIcon(GroupPicture::kAllContacts), caption);
  return list;
}

// Remove is enabled only while the selected row exists in rows_ and is not the account's own row;
// ShowMembers disables it again after each rebuild.
QWidget* ShareOptionWindow::BuildMembers() {
  members_caption_ = Heading("Members(0)");
  members_caption_->setObjectName(QStringLiteral("lblMembers"));
  members_ = new ReportList("lvFriend", kColumns);
  members_->setContextMenuPolicy(Qt::CustomContextMenu);
  remove_ = new QAction(QStringLiteral("Remove"), this);
  remove_->setObjectName(QStringLiteral("menuRemove"));
  remove_->setEnabled(false);
  connect(remove_, &QAction::triggered, this, &ShareOptionWindow::RemoveSelected);
  connect(members_, &QTableWidget::itemSelectionChanged, this, [this] {
    const int row = members_->SelectedRow();
    remove_->setEnabled(row >= 0 && row < static_cast<int>(rows_.size()) && !rows_[static_cast<std::size_t>(row)].own);
  });
  // A double-click goes through RemoveSelected, so the own row is still refused there and invited
  // members still need confirmation.
  connect(members_, &QTableWidget::cellDoubleClicked, this, [this] { RemoveSelected(); });
  connect(members_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right-click selects the row under the pointer first, so Remove acts on that row; on empty
    // space Remove keeps the previous selection, if there is one.
    if (QTableWidgetItem* item = members_->itemAt(at)) members_->selectRow(item->row());
    QMenu menu(this);
    menu.addAction(remove_);
    menu.exec(members_->viewport()->mapToGlobal(at));
  });
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(members_caption_);
  column->addWidget(members_, 1);
  return box;
}

// ShowShare fills the message box and the read-only Shared URL field from the share's remark and
// url. Copy puts the field's current text on the clipboard, and that text is empty until the share
// opens.
QWidget* ShareOptionWindow::BuildMessage() {
  message_ = new QPlainTextEdit();
  message_->setObjectName(QStringLiteral("mmoMessage"));
  message_->setFixedHeight(64);
  auto* message_group = new QGroupBox(QStringLiteral("Send a personal message with your invitation"));
  message_group->setObjectName(QStringLiteral("grpMessage"));
  auto* inside = new QVBoxLayout(message_group);
  inside->setContentsMargins(8, 6, 8, 8);
  inside->addWidget(message_);

  address_ = new QLineEdit();
  address_->setObjectName(QStringLiteral("edtLinkAddr"));
  address_->setReadOnly(true);
  auto* copy = new QPushButton(QStringLiteral("Copy"));
  copy->setObjectName(QStringLiteral("btn2"));
  copy->setCursor(Qt::PointingHandCursor);
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(address_->text()); });
  auto* link = new QHBoxLayout();
  link->setSpacing(8);
  link->addWidget(new QLabel(QStringLiteral("Shared URL")));
  link->addWidget(address_, 1);
  link->addWidget(copy);

  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(message_group);
  column->addLayout(link);
  return box;
}

// On failure it shows a message, with its own text for kNotABackupFolder, and emits opened; Invite
// stays disabled and no contacts load. AddAddress and Invite also refuse afterwards, because
// opened_.result is not kDone. On success it rebuilds the heading, the rows, the message and the
// link, emits opened, and then starts loading the contacts.
void ShareOptionWindow::ShowShare(app::FolderShare folder_share) {
  EndWaiting();
  opened_ = std::move(folder_share);
  if (opened_.result != app::ShareResult::kDone) {
    ShowMessage(presentation::kSharingCaption,
                opened_.result == app::ShareResult::kNotABackupFolder
                    ? QStringLiteral("%1 is not in one of your backup folders, so it cannot be shared.").arg(Text(path_))
                    : QString::fromLatin1(presentation::kShareFailed));
    Q_EMIT opened();
    return;
  }
  const app::OwnShare& share = opened_.share;
  heading_->setText(QStringLiteral("<span style=\"font-size: 15px; font-weight: bold; color: #1a237e;\">%1 "
                                   "\u201c%2\u201d</span>&nbsp;&nbsp;<span style=\"color: #78909c;\">%3</span>")
                        .arg(opened_.shared ? QStringLiteral("Members of") : QStringLiteral("Share"),
                             Text(share.folder_name).toHtmlEscaped(), Text(path_).toHtmlEscaped()));
  // The account's own row comes first; for a share already made with its time of joining.
  MemberRow own{{0, opened_.account_name, opened_.display_name, {}}, false, true};
  // For an existing share the own row counts as invited. Its time defaults to now and is replaced
  // by the time of any member whose contact_id is 0, which is taken as the account's own entry.
  if (opened_.shared) {
    own.invited = true;
    own.member.invited_at = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
    for (const app::ShareMember& member : share.members)
      if (member.contact_id == 0) own.member.invited_at = member.invited_at;
  }
  rows_.push_back(own);
  // Members with contact_id 0 are skipped because the own row already stands for them. Every other
  // member starts as invited, so Invite does not send it again and removing it goes to the
  // service.
  for (const app::ShareMember& member : share.members)
    if (member.contact_id != 0) rows_.push_back({member, true, false});
  message_->setPlainText(Text(share.remark));
  address_->setText(Text(share.url));
  // Shows the start of a long address rather than its end.
  address_->setCursorPosition(0);
  invite_->setEnabled(true);
  ShowMembers();
  Q_EMIT opened();
  LoadContacts();
}

// Both commands are needed; without either one the lists stay empty and contactsShown is never
// emitted.
void ShareOptionWindow::LoadContacts() {
  if (!commands_.list_groups || !commands_.list_contacts) return;
  commands_.list_groups(ToWindow<std::vector<app::ContactGroup>, ShareOptionWindow>(
      this, [](ShareOptionWindow& window, std::vector<app::ContactGroup> groups) { window.ShowGroups(std::move(groups)); }));
}

// It expects one answer for All Contacts plus one per group, so contactsShown fires only after the
// last list reports. For example, 3 groups set the count to 4, and the fourth answer emits. The
// count is set before any request is made. Each callback holds its list through a QPointer and
// skips filling it if the list is gone, but it still counts the answer.
void ShareOptionWindow::ShowGroups(std::vector<app::ContactGroup> groups) {
  contact_answers_pending_ = 1 + static_cast<int>(groups.size());
  auto fill = [this](QListWidget* list, app::ContactQuery query) {
    commands_.list_contacts(query, ToWindow<std::vector<app::Contact>, ShareOptionWindow>(
                                       this, [list = QPointer<QListWidget>(list)](ShareOptionWindow& window,
                                                                                  std::vector<app::Contact> contacts) {
                                         if (list) window.FillContacts(list, contacts);
                                         window.ContactAnswered();
                                       }));
  };
  fill(all_contacts_, {app::ContactQuery::View::kAll, 0});
  int number = 0;
  for (const app::ContactGroup& group : groups) {
    ++number;
    QListWidget* list = AddContactPanel(QStringLiteral("CategoryPanel_%1").arg(number),
                                        QStringLiteral("ListView%1").arg(number), Text(group.name));
    fill(list, {app::ContactQuery::View::kGroup, group.id});
  }
  // Adding the group panels must not leave a group open; All Contacts stays the panel shown.
  contacts_->setCurrentIndex(0);
}

// Replaces the list's contents, so a repeated answer does not duplicate the entries.
void ShareOptionWindow::FillContacts(QListWidget* list, const std::vector<app::Contact>& contacts) {
  list->clear();
  for (const app::Contact& contact : contacts) AppendContact(list, contact);
}

// The visible text comes from presentation::MemberText. The raw name and address go into the item
// roles for the double-click, and the address also becomes the tooltip.
void ShareOptionWindow::AppendContact(QListWidget* list, const app::Contact& contact) {
  auto* item = new QListWidgetItem(GroupIcon(GroupPicture::kGroup),
                                   Text(presentation::MemberText({contact.id, contact.email, contact.name, {}})));
  item->setData(kNameRole, Text(contact.name));
  item->setData(kEmailRole, Text(contact.email));
  item->setToolTip(Text(contact.email));
  list->addItem(item);
}

void ShareOptionWindow::ContactAnswered() {
  if (--contact_answers_pending_ == 0) Q_EMIT contactsShown();
}

// The address is compared case-insensitively with every held row, the own row included, so a
// contact or typed address that is already listed is ignored without a message.
void ShareOptionWindow::AddMember(MemberRow row) {
  const QString email = Text(row.member.email);
  for (const MemberRow& held : rows_)
    if (Text(held.member.email).compare(email, Qt::CaseInsensitive) == 0) return;
  rows_.push_back(std::move(row));
  ShowMembers();
}

// Rebuilds the whole list from rows_, so table row n is always rows_[n]; the selection handlers
// and RemoveSelected rely on that.
void ShareOptionWindow::ShowMembers() {
  members_->Clear();
  for (const MemberRow& row : rows_)
    members_->AddRow({Text(presentation::MemberText(row.member)), Text(row.member.invited_at)});
  // The owner's own row counts once the share exists.
  const int count = static_cast<int>(rows_.size()) - (opened_.shared ? 0 : 1);
  members_caption_->setText(QStringLiteral("Members(%1)").arg(std::max(count, 0)));
  remove_->setEnabled(false);
}

// Ignored while waiting, before a successful open, or without add_contact. The trimmed text must
// pass app::IsAccountEmail, and the account's own address is dropped without a message. The new
// contact's name is the text before the first '@'.
void ShareOptionWindow::AddAddress() {
  if (waiting_->running() || opened_.result != app::ShareResult::kDone || !commands_.add_contact) return;
  const std::string email = email_->text().trimmed().toStdString();
  if (!app::IsAccountEmail(email)) {
    ShowMessage(presentation::kFriendCaption, QString::fromLatin1(presentation::kBadEmail));
    email_->setFocus();
    Q_EMIT changeAnswered();
    return;
  }
  if (Text(email).compare(Text(opened_.account_name), Qt::CaseInsensitive) == 0) return;
  const std::string name = email.substr(0, email.find('@'));
  StartWaiting(QStringLiteral("Please wait..."));
  // On success the contact is appended to All Contacts, that panel is opened, the field is
  // cleared, and the contact is added as an uninvited member. changeAnswered fires on every
  // outcome.
  commands_.add_contact(
      {name, email, 0, app::ContactForm::Pattern::kShareDialog},
      ToWindow<app::ContactOutcome, ShareOptionWindow>(this, [name, email](ShareOptionWindow& window,
                                                                           app::ContactOutcome outcome) {
        window.EndWaiting();
        if (outcome.result == app::ContactResult::kBadEmail) {
          window.ShowMessage(presentation::kFriendCaption, QString::fromLatin1(presentation::kBadEmail));
          window.email_->setFocus();
        } else if (outcome.result != app::ContactResult::kDone) {
          window.ShowMessage(presentation::kFriendFailedCaption, QString::fromLatin1(presentation::kShareFailed));
        } else {
          window.AppendContact(window.all_contacts_, {outcome.id, 0, {}, name, email, {}, std::nullopt});
          window.contacts_->setCurrentIndex(0);
          window.email_->clear();
          window.AddMember({{outcome.id, email, name, {}}, false, false});
        }
        Q_EMIT window.changeAnswered();
      }));
}

// The own row is never removed. A row not yet invited exists only in this window, so it is dropped
// at once. An invited row is removed on the service after the user confirms, and is dropped only
// on kDone. drop matches the exact address, so every row with that address goes.
void ShareOptionWindow::RemoveSelected() {
  const int row = members_->SelectedRow();
  if (row < 0 || row >= static_cast<int>(rows_.size()) || waiting_->running()) return;
  // chosen is a copy, and the callback keeps its own copy of the address, because drop rewrites
  // rows_.
  const MemberRow chosen = rows_[static_cast<std::size_t>(row)];
  if (chosen.own) return;
  auto drop = [](ShareOptionWindow& window, const std::string& email) {
    std::erase_if(window.rows_, [&email](const MemberRow& held) { return held.member.email == email; });
    window.ShowMembers();
  };
  if (!chosen.invited) {
    drop(*this, chosen.member.email);
    Q_EMIT changeAnswered();
    return;
  }
  // Without remove_share_member, or when the user declines, nothing changes and no signal is
  // emitted.
  if (!commands_.remove_share_member) return;
  if (!questions_.ask(this, presentation::RemoveMemberQuestion(chosen.member), QMessageBox::Question)) return;
  StartWaiting(QStringLiteral("Please wait..."));
  commands_.remove_share_member(
      path_, chosen.member.email,
      ToWindow<app::ShareResult, ShareOptionWindow>(this, [drop, email = chosen.member.email](ShareOptionWindow& window,
                                                                                             app::ShareResult result) {
        window.EndWaiting();
        if (result == app::ShareResult::kDone)
          drop(window, email);
        else
          window.ShowMessage(presentation::kSharingCaption, QString::fromLatin1(presentation::kShareFailed));
        Q_EMIT window.changeAnswered();
      }));
}

// Sends the path, only the members that are neither invited nor own, the message text and, for a
// new share, the token obtained when the share was opened. The window closes only on kDone; on
// failure it stays open with its rows unchanged.
void ShareOptionWindow::Invite() {
  if (waiting_->running() || opened_.result != app::ShareResult::kDone || !commands_.share_folder) return;
  app::ShareFolderRequest request{path_, {}, message_->toPlainText().toStdString(),
                                  opened_.shared ? std::string() : opened_.share.token};
  for (const MemberRow& row : rows_)
    if (!row.invited && !row.own) request.emails.push_back(row.member.email);
  // Nothing new to send for a share that exists: the window has done its work.
  if (opened_.shared && request.emails.empty() && request.message == opened_.share.remark) {
    close();
    return;
  }
  StartWaiting(opened_.shared ? QStringLiteral("Please wait...")
                              : QStringLiteral("Sharing: ") + Text(opened_.share.folder_name));
  commands_.share_folder(std::move(request), ToWindow<app::ShareFolderOutcome, ShareOptionWindow>(
                                                 this, [](ShareOptionWindow& window, app::ShareFolderOutcome outcome) {
                                                   window.EndWaiting();
                                                   if (outcome.result != app::ShareResult::kDone) {
                                                     window.ShowMessage(presentation::kSharingCaption,
                                                                        QString::fromLatin1(presentation::kShareFailed));
                                                     Q_EMIT window.changeAnswered();
                                                     return;
                                                   }
                                                   Q_EMIT window.changeAnswered();
                                                   window.close();
                                                 }));
}

// The guard pushes the override cursor only once, so it stays balanced with the single restore in
// EndWaiting or the destructor.
void ShareOptionWindow::StartWaiting(const QString& caption) {
  if (waiting_->running()) return;
  waiting_->SetCaption(caption);
  waiting_->Start();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void ShareOptionWindow::EndWaiting() {
  if (!waiting_->running()) return;
  QApplication::restoreOverrideCursor();
  waiting_->End();
}

// Every warning in this window uses the same object name, "shareMessage", with this window as its
// parent.
void ShareOptionWindow::ShowMessage(const char* caption, const QString& text) {
  ShowMessageBox(QMessageBox::Warning, QString::fromLatin1(caption), text, QStringLiteral("shareMessage"), this);
}

}  // namespace vh::ui
