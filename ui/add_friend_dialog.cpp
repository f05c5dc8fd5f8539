/*
 * One dialog serves both adding and editing a contact. OpenToAdd or OpenToEdit set the mode and
 * fields, and Open refills the group list and shows the dialog window-modal. Send checks the form
 * locally, then hands it to the tray command for the mode. The answer comes back to Answered,
 * which clears the sending flag, then closes on success or shows the service's message, and
 * reports through requestAnswered. sending_ is shared by Send and Answered and keeps at most one
 * request outstanding.
 */
#include "ui/add_friend_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/contact_rules.h"
#include "presentation/address_book_texts.h"
#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"
#include "ui/user_questions.h"

namespace vh::ui {
namespace {

// addItem stores its QVariant under Qt::UserRole, so this role reads back the group id that Open
// put there.
constexpr int kGroupIdRole = Qt::UserRole;

QLineEdit* Field(const char* object_name) {
  auto* field = new QLineEdit();
  field->setObjectName(QString::fromLatin1(object_name));
  field->setMinimumWidth(240);
  return field;
}

}  // namespace

AddFriendDialog::AddFriendDialog(TrayCommands commands, QWidget* parent)
    : QDialog(parent), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("frmAddFriend"));
  setWindowTitle(QStringLiteral("Add a Friend"));
  setWindowModality(Qt::WindowModal);

  name_ = Field("edtName");
  email_ = Field("edtEmail");
  group_ = new QComboBox();
  group_->setObjectName(QStringLiteral("cbbGroupName"));
  auto* form = new QFormLayout();
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(10);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->addRow(QStringLiteral("Name:"), name_);
  form->addRow(QStringLiteral("Email:"), email_);
  form->addRow(QStringLiteral("Group:"), group_);

  auto* ok = new NavigationPicture(QStringLiteral("imgOK"), this);
  ok->setObjectName(QStringLiteral("OK"));
  auto* cancel = new NavigationPicture(QStringLiteral("imgCancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(ok, &NavigationPicture::clicked, this, &AddFriendDialog::Send);
  connect(cancel, &NavigationPicture::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 14);
  column->setSpacing(16);
  column->addLayout(form);
  column->addLayout(buttons);
  // The fixed size constraint keeps the dialog at its layout's size hint, so it cannot be resized.
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void AddFriendDialog::OpenToAdd(const std::vector<app::ContactGroup>& groups, const std::string& group_name) {
  editing_ = false;
  // Zero marks no contact; only the edit command receives contact_id_.
  contact_id_ = 0;
  name_->clear();
  email_->clear();
  Open(groups, group_name);
}

void AddFriendDialog::OpenToEdit(const std::vector<app::ContactGroup>& groups, const app::Contact& contact) {
  editing_ = true;
  contact_id_ = contact.id;
  name_->setText(QString::fromStdString(contact.name));
  email_->setText(QString::fromStdString(contact.email));
  Open(groups, presentation::GroupColumn(contact));
}

void AddFriendDialog::Open(const std::vector<app::ContactGroup>& groups, const std::string& group_name) {
  group_->clear();
  // Row 0 is always All Contacts with id 0, meaning the contact is in no group.
  group_->addItem(QString::fromLatin1(presentation::kAllContacts), QVariant::fromValue<qlonglong>(0));
  for (const app::ContactGroup& group : groups)
    group_->addItem(QString::fromStdString(group.name), QVariant::fromValue<qlonglong>(group.id));
  const int chosen = group_->findText(QString::fromStdString(group_name), Qt::MatchExactly);
  // findText gives -1 when no group has exactly that name, and std::max turns it into row 0, so an
  // unknown name selects All Contacts.
  group_->setCurrentIndex(std::max(chosen, 0));
  name_->setFocus();
  // open() shows the dialog window-modal and returns at once; the outcome arrives later through
  // the buttons and Answered.
  open();
}

void AddFriendDialog::Send() {
  // While a request is outstanding, a further click on OK is ignored.
  if (sending_) return;
  app::ContactForm form{name_->text().toStdString(), email_->text().toStdString(),
                        group_->currentData(kGroupIdRole).toLongLong()};
  // A form that fails the local checks shows its message and sends nothing.
  if (const std::optional<app::ContactResult> problem = app::ContactProblem(form)) {
    ShowProblem(*problem);
    return;
  }
  // With no command for the current mode, Send returns without setting sending_ or emitting
  // requestStarted.
  if (editing_ ? !commands_.edit_contact : !commands_.add_contact) return;
  // done is the callback handed to the command; it calls Answered on this dialog with the
  // service's outcome.
  const auto done = ToWindow<app::ContactOutcome, AddFriendDialog>(
      this, [](AddFriendDialog& dialog, app::ContactOutcome outcome) { dialog.Answered(outcome); });
  sending_ = true;
  Q_EMIT requestStarted();
  if (editing_)
    commands_.edit_contact(contact_id_, std::move(form), done);
  else
    commands_.add_contact(std::move(form), done);
}

void AddFriendDialog::Answered(app::ContactOutcome outcome) {
  sending_ = false;
  // Only kDone closes the dialog; any other result keeps it open with its message, and
  // requestAnswered carries the same verdict.
  const bool done = outcome.result == app::ContactResult::kDone;
  if (done)
    accept();
  else
    ShowProblem(outcome.result);
  Q_EMIT requestAnswered(done);
}

void AddFriendDialog::ShowProblem(app::ContactResult result) {
  const presentation::MessageText message =
      presentation::AddressBookMessage(presentation::AddressBookChange::kContactForm, result);
  // A result without message text shows no box and moves no focus.
  if (message.text.empty()) return;
  ShowMessageBox(QMessageBox::Warning, QString::fromStdString(message.caption), QString::fromStdString(message.text),
                 QStringLiteral("friendMessage"), this);
  // Focus goes to the field the problem names, so it can be corrected at once.
  if (result == app::ContactResult::kEmptyContactName) name_->setFocus();
  if (result == app::ContactResult::kBadEmail) email_->setFocus();
}

}  // namespace vh::ui
