/*
 * Builds the Option page as grouped controls in two columns above an Apply picture. It fills them
 * from the client's stored options when they arrive and turns them back into ClientOptions on
 * Apply. Reading, saving and unlinking each go through a TrayCommands callback that may answer off
 * the GUI thread, and each answer is brought back to the GUI thread before any widget is touched.
 * ShowOptions and OptionsShown share one mapping between proxy_type and the three radio buttons.
 * EnableProxyBoxes keeps the four proxy boxes usable only under the manual choice.
 */
#include "ui/options_page.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "ui/gui_thread.h"
#include "ui/navigation_picture.h"

namespace vh::ui {
namespace {

constexpr const char* kSavedText = "Your settings have been saved successfully.";
constexpr const char* kNotSavedText =
    "Your settings could not be saved. The log (vanehold.log in the data folder) says why.";
constexpr const char* kUnlinkQuestion = "Are you sure you would like to unlink this computer? ";

// Two overloads convert between std::string and QString in either direction; the argument's type
// picks which one runs.
QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Text(const QString& text) { return text.toStdString(); }

// A box that answers for itself: no window waits on it.
QMessageBox* ShowBox(QMessageBox::Icon icon, const char* caption, const char* text, const char* object_name,
                     QWidget* parent, QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
  // The box is shown non-modally and deletes itself when closed, so callers use the returned
  // pointer only to wire its signals straight away.
  auto* box = new QMessageBox(icon, QString::fromLatin1(caption), QString::fromLatin1(text), buttons, parent);
  box->setObjectName(QString::fromLatin1(object_name));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  return box;
}

QCheckBox* CheckBox(const char* caption, const char* object_name) {
  auto* box = new QCheckBox(QString::fromLatin1(caption));
  box->setObjectName(QString::fromLatin1(object_name));
  return box;
}

QGroupBox* Group(const char* caption, QLayout* content) {
  auto* group = new QGroupBox(QString::fromLatin1(caption));
  group->setLayout(content);
  return group;
}

}  // namespace

OptionsPage::OptionsPage(TrayCommands commands, QWidget* parent) : QWidget(parent), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("frmOption"));
  setWindowTitle(QStringLiteral("Option"));
  auto* columns = new QHBoxLayout();
  columns->setSpacing(14);
  auto* left = new QVBoxLayout();
  left->setSpacing(10);
  AddStartGroups(left);
  left->addWidget(BuildSpeedGroup());
  left->addStretch();
  auto* right = new QVBoxLayout();
  right->setSpacing(10);
  right->addWidget(BuildAccountGroup());
  right->addWidget(BuildProxyGroup());
  right->addStretch();
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);

  apply_ = new NavigationPicture(QStringLiteral("imgApply"), this);
  connect(apply_, &NavigationPicture::clicked, this, &OptionsPage::Apply);
  auto* bottom = new QHBoxLayout();
  bottom->addStretch();
  bottom->addWidget(apply_);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(18, 14, 18, 12);
  page->addLayout(columns, 1);
  page->addLayout(bottom);

  // Called before the options arrive, so the four proxy boxes start disabled under the checked No
  // proxy choice.
  EnableProxyBoxes();
  if (commands_.read_options) {
    // The page is captured through a QPointer rather than a raw this, since the options may be
    // answered after the page is gone; optionsShown is emitted after the filling.
    commands_.read_options([page = QPointer<OptionsPage>(this)](app::ClientOptions options) {
      OnGuiThread(page, [options = std::move(options)](OptionsPage& shown) {
        shown.ShowOptions(options);
        Q_EMIT shown.optionsShown();
      });
    });
  }
}

void OptionsPage::AddStartGroups(QVBoxLayout* column) {
  startup_ = CheckBox("Run at windows startup ", "chkStartup");
  startup_->setChecked(true);
  // Sign-in at start is the client's way; the box says so and cannot be changed.
  automatically_ = CheckBox("Login Automatically ", "chkAutomatically");
  automatically_->setChecked(true);
  automatically_->setEnabled(false);
  inform_ = CheckBox("Inform me when it is done", "chkInform");
  // Each check box gets a group of its own, captioned by the first member of its pair.
  const std::pair<const char*, QCheckBox*> groups[] = {{"Schedule Option", startup_},
                                                       {"Reconnect automatically on Login", automatically_},
                                                       {"Inform when it is done", inform_}};
  for (const auto& [caption, box] : groups) {
    auto* content = new QVBoxLayout();
    content->addWidget(box);
    column->addWidget(Group(caption, content));
  }
}

QGroupBox* OptionsPage::BuildSpeedGroup() {
  speed_ = new QSlider(Qt::Horizontal);
  speed_->setObjectName(QStringLiteral("TrackBarSpeed"));
  // Three steps, 1 for Low to 3 for High, starting at 2 (Medium) until stored options replace it.
  speed_->setRange(1, 3);
  speed_->setPageStep(1);
  speed_->setTickPosition(QSlider::TicksBelow);
  speed_->setTickInterval(1);
  speed_->setValue(2);
  auto* labels = new QHBoxLayout();
  for (const char* caption : {"Low", "Medium", "High"}) {
    auto* label = new QLabel(QString::fromLatin1(caption));
    label->setStyleSheet(QStringLiteral("color: #546e7a;"));
    labels->addWidget(label);
    // A stretch follows Low and Medium but not High, so the three captions sit under the slider's
    // left end, middle and right end.
    if (caption[0] != 'H') labels->addStretch();
  }
  auto* column = new QVBoxLayout();
  column->addWidget(speed_);
  column->addLayout(labels);
  return Group("Connection speed", column);
}

QGroupBox* OptionsPage::BuildAccountGroup() {
  auto* caption = new QLabel(QStringLiteral("Vanehold accout:"));
  caption->setObjectName(QStringLiteral("lbl1"));
  caption->setStyleSheet(QStringLiteral("color: #546e7a;"));
  account_ = new QLabel();
  account_->setObjectName(QStringLiteral("lblAccout"));
  account_->setStyleSheet(QStringLiteral("font-weight: bold;"));
  account_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  unlink_ = new QPushButton(QStringLiteral("Unlink this computer..."));
  unlink_->setObjectName(QStringLiteral("btn1"));
  connect(unlink_, &QPushButton::clicked, this, &OptionsPage::AskToUnlink);
  auto* grid = new QGridLayout();
  grid->addWidget(caption, 0, 0);
  grid->addWidget(account_, 0, 1);
  // The unlink button spans both columns of the second row; column 1 stretches so the account name
  // takes the spare width.
  grid->addWidget(unlink_, 1, 0, 1, 2, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  // Kept as a member so ShowAccount can put the computer's name into this title.
  account_group_ = Group("Accout Information for this computer", grid);
  account_group_->setObjectName(QStringLiteral("grpAccount"));
  return account_group_;
}

QLineEdit* OptionsPage::AddProxyBox(QGridLayout* grid, const char* caption, const char* object_name) {
  // Each call appends a row after the grid's current last one, with the caption in column 0 and
  // the box in column 1, so the boxes appear in call order.
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0);
  auto* box = new QLineEdit();
  box->setObjectName(QString::fromLatin1(object_name));
  grid->addWidget(box, row, 1);
  return box;
}

QGroupBox* OptionsPage::BuildProxyGroup() {
  no_proxy_ = new QRadioButton(QStringLiteral("No proxy(direct connection)"));
  no_proxy_->setObjectName(QStringLiteral("rbNoProxy"));
  no_proxy_->setChecked(true);
  auto_proxy_ = new QRadioButton(QStringLiteral("Auto-detect proxy settings"));
  auto_proxy_->setObjectName(QStringLiteral("rbAutoProxy"));
  manual_proxy_ = new QRadioButton(QStringLiteral("Manually enter proxy settings"));
  manual_proxy_->setObjectName(QStringLiteral("rbManually"));
  // The newly checked and the newly unchecked button both emit toggled, so one change runs
  // EnableProxyBoxes twice, with the same result.
  for (QRadioButton* choice : {no_proxy_, auto_proxy_, manual_proxy_})
    connect(choice, &QRadioButton::toggled, this, &OptionsPage::EnableProxyBoxes);

  auto* boxes = new QGridLayout();
  boxes->setContentsMargins(22, 0, 0, 0);
  server_ = AddProxyBox(boxes, "Server:", "edtServer");
  port_ = AddProxyBox(boxes, "Port:", "edtPort");
  // Digits and the decimal point only; Backspace and Enter work as ever.
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), port_));
  user_ = AddProxyBox(boxes, "Username:", "edtUsername");
  password_ = AddProxyBox(boxes, "Password:", "medtPassword");
  // Masked on screen only; OptionsShown reads the real text.
  password_->setEchoMode(QLineEdit::Password);

  auto* column = new QVBoxLayout();
  column->addWidget(no_proxy_);
  column->addWidget(auto_proxy_);
  column->addWidget(manual_proxy_);
  column->addLayout(boxes);
  return Group("Proxy Settings", column);
}

void OptionsPage::EnableProxyBoxes() {
  // Their texts stay until the page is shown again.
  const bool by_hand = manual_proxy_->isChecked();
  for (QLineEdit* box : {server_, port_, user_, password_}) box->setEnabled(by_hand);
}

void OptionsPage::ShowAccount(const std::string& account_name, const std::string& computer_name) {
  account_->setText(Text(account_name));
  // Replaces the caption set in BuildAccountGroup; for example, computer "Desk" gives "Accout
  // Information for this computer (Desk )".
  account_group_->setTitle(QStringLiteral("Accout Information for this computer (") + Text(computer_name) +
                           QStringLiteral(" )"));
}

void OptionsPage::ShowOptions(const app::ClientOptions& options) {
  startup_->setChecked(options.run_at_startup);
  automatically_->setChecked(options.automatically);
  inform_->setChecked(options.inform);
  speed_->setValue(options.connection_speed);
  // kProxyByHand selects Manual and 1 selects Auto-detect, while any other value selects No proxy;
  // OptionsShown maps back the same way, so such a value is saved as 0.
  const bool by_hand = options.proxy_type == store::kProxyByHand;
  (by_hand ? manual_proxy_ : options.proxy_type == 1 ? auto_proxy_ : no_proxy_)->setChecked(true);
  // The stored proxy texts appear only for a manual proxy; otherwise every box is cleared.
  server_->setText(by_hand ? Text(options.proxy.server) : QString());
  port_->setText(by_hand ? Text(options.proxy.port) : QString());
  user_->setText(by_hand ? Text(options.proxy.user) : QString());
  password_->setText(by_hand ? Text(options.proxy.password) : QString());
  // Needed even after setChecked: checking a button that is already checked emits no toggled, so
  // without this call the boxes could keep a stale enabled state.
  EnableProxyBoxes();
}

app::ClientOptions OptionsPage::OptionsShown() const {
  app::ClientOptions options;
  options.run_at_startup = startup_->isChecked();
  options.automatically = automatically_->isChecked();
  options.inform = inform_->isChecked();
  options.connection_speed = speed_->value();
  options.proxy_type = manual_proxy_->isChecked() ? store::kProxyByHand : auto_proxy_->isChecked() ? 1 : 0;
  // Otherwise options.proxy stays as ClientOptions default-constructs it, so texts left in
  // disabled boxes are not saved.
  if (options.proxy_type == store::kProxyByHand)
    options.proxy = {Text(server_->text()), Text(port_->text()), Text(user_->text()), Text(password_->text())};
  return options;
}

void OptionsPage::Apply() {
  if (!commands_.write_options) return;
  apply_->setEnabled(false);  // one saving at a time
  commands_.write_options(OptionsShown(), [page = QPointer<OptionsPage>(this)](bool saved) {
    OnGuiThread(page, [saved](OptionsPage& shown) {
      // Re-enabled on either answer, so a failed save can be tried again.
      shown.apply_->setEnabled(true);
      // A warning icon, as the client has always shown it, even for the success.
      if (saved)
        ShowBox(QMessageBox::Warning, "Vanehold - Option", kSavedText, "savedMessage", &shown);
      else
        ShowBox(QMessageBox::Critical, "Vanehold - Option", kNotSavedText, "notSavedMessage", &shown);
      // Emitted after the box is shown, whatever the outcome.
      Q_EMIT shown.saveAnswered(saved);
    });
  });
}

void OptionsPage::AskToUnlink() {
  QMessageBox* question = ShowBox(QMessageBox::Information, "Vanehold", kUnlinkQuestion, "unlinkQuestion", this,
                                  QMessageBox::Yes | QMessageBox::No);
  // Enter on the box therefore declines.
  question->setDefaultButton(QMessageBox::No);
  // finished fires however the box is closed, including by Escape or the title bar; only a click
  // on Yes goes on to unlink.
  connect(question, &QMessageBox::finished, this, [this, question] {
    if (question->clickedButton() == question->button(QMessageBox::Yes)) Unlink();
  });
}

void OptionsPage::Unlink() {
  if (!commands_.unlink) return;
  // The button stays disabled, since nothing here re-enables it; the wait cursor is pushed once
  // here and popped once by the answer.
  unlink_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The run ends with the answer; the program then starts again without an account.
  commands_.unlink([](bool) {
    // The restore is queued to the GUI thread whatever the result, because the answer may come
    // from another thread.
    QMetaObject::invokeMethod(qApp, [] { QApplication::restoreOverrideCursor(); }, Qt::QueuedConnection);
  });
}

}  // namespace vh::ui
