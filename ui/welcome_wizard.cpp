/*
 * Builds the first-run dialog as a notebook of pages from BuildWelcomePages above a bar of five
 * buttons, and moves between pages only through Go. Go asks the presentation layer
 * (SetButtonState, NextState, BackState) which page, buttons and part caption each state shows.
 * Sign-in, sign-up and sending the chosen folders go through the injected WelcomeCommands, and
 * each reply comes back through ToWindow into SignedIn, SignedUp or the finish lambda. The
 * WaitingPanel is started before each request and ended in its reply. succeeded_ decides whether
 * closing asks the user first, and HandOver sets it, emits userConnected and closes.
 */
#include "ui/welcome_wizard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSysInfo>
#include <QVBoxLayout>

#include <filesystem>
#include <tuple>

#include "app/getting_started.h"
#include "platform/user_folders.h"
#include "presentation/account_texts.h"
#include "ui/check_code_picture.h"
#include "ui/gui_thread.h"
#include "ui/open_site_link.h"
#include "ui/waiting_panel.h"
#include "web/account.h"

namespace vh::ui {
namespace {

using namespace presentation;

// The notebook fills the dialog above the button bar: with these numbers the pages get 433 − 52 =
// 381 pixels of height, and the bar starts at y 381.
constexpr QSize kWizardSize(465, 433);
constexpr int kButtonBarHeight = 52;
const QString kLoginCaption = QStringLiteral("Vanehold - Login");
const QString kSignUpCaption = QStringLiteral("Vanehold - Sign up");

// Converts between the std::string used by the app, web and presentation layers and Qt text; S
// reads a field's current text.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

WelcomeWizard::WelcomeWizard(WelcomeCommands commands, TWelcomeOperate start, const QString& account_name,
                             QWidget* parent)
    : QDialog(parent), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("frmWelcome"));
  setWindowTitle(QStringLiteral("Welcome to Vanehold"));
  setFixedSize(kWizardSize);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);

  // Passing this makes the notebook a child of the dialog, so it is placed and freed with it.
  pages_ = BuildWelcomePages(this);
  pages_.book->setGeometry(0, 0, kWizardSize.width(), kWizardSize.height() - kButtonBarHeight);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("pnlButtons"));
  bar->setGeometry(0, kWizardSize.height() - kButtonBarHeight, kWizardSize.width(), kButtonBarHeight);
  bar->setStyleSheet(QStringLiteral("#pnlButtons { background: #f5f7fa; border-top: 1px solid #dfe3e8; }"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 10, 20, 10);
  // The label is made without a parent; adding it to the row's layout makes it a child of the bar,
  // as happens to the buttons below.
  part_ = new QLabel();
  part_->setObjectName(QStringLiteral("lblpart"));
  part_->setStyleSheet(QStringLiteral("color: #546e7a;"));
  row->addWidget(part_);
  row->addStretch();
  back_ = AddButton("imgBack", QStringLiteral("&Back"), false);
  next_ = AddButton("imgNext", QStringLiteral("&Next"), true);
  connect_ = AddButton("imgConnect", QStringLiteral("&Connect"), true);
  sign_up_ = AddButton("imgSignup", QStringLiteral("&Sign up"), true);
  finish_ = AddButton("imgFinish", QStringLiteral("&Finish"), true);
  for (QPushButton* button : {back_, next_, connect_, sign_up_, finish_}) row->addWidget(button);
  connect(back_, &QPushButton::clicked, this, &WelcomeWizard::imgBackClick);
  connect(next_, &QPushButton::clicked, this, &WelcomeWizard::imgNextClick);
  connect(connect_, &QPushButton::clicked, this, &WelcomeWizard::imgConnectClick);
  connect(sign_up_, &QPushButton::clicked, this, &WelcomeWizard::imgSignupClick);
  connect(finish_, &QPushButton::clicked, this, &WelcomeWizard::imgFinishClick);

  waiting_ = new WaitingPanel(this, QStringLiteral("Connecting..."));

  // Both computer-name fields start with the host name, and the login e-mail starts with
  // account_name, which is empty by default; Go(woLogin) chooses its focus from that e-mail.
  const QString computer = QSysInfo::machineHostName();
  pages_.computer_name->setText(computer);
  pages_.login_computer_name->setText(computer);
  pages_.login_email->setText(account_name);
  // Clicks on the check-code picture reach eventFilter, which draws a new code.
  pages_.check_code_picture->installEventFilter(this);
  connect(pages_.forgot_password, &QLabel::linkActivated, this,
          [this] { OpenSiteLink(commands_.forgot_password_link); });
  // ChainEnter needs the buttons made above, and Go comes last so that the start page's buttons,
  // caption and focus are set on a finished dialog.
  ChainEnter();
  FillFolderPaths();
  Go(start);
}

// The button is made without a parent and is reparented to the bar when the constructor adds it to
// the row; primary picks the filled style over the outlined one.
QPushButton* WelcomeWizard::AddButton(const char* name, const QString& text, bool primary) {
  auto* button = new QPushButton(text);
  button->setObjectName(QString::fromLatin1(name));
  // Enter belongs to the fields: it moves along them, never to a default button.
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumSize(84, 30);
  button->setStyleSheet(
      primary ? QStringLiteral("QPushButton { background: #1e88e5; color: white; border: none; border-radius: 4px;"
                               " font-weight: bold; padding: 0 14px; }"
                               "QPushButton:hover { background: #1565c0; }"
                               "QPushButton:disabled { background: #90caf9; }")
              : QStringLiteral("QPushButton { background: white; color: #1565c0; border: 1px solid #90caf9;"
                               " border-radius: 4px; padding: 0 14px; }"
                               "QPushButton:hover { background: #e3f2fd; }"));
  return button;
}

void WelcomeWizard::ChainEnter() {
  // Enter moves along the page's fields; in the computer's name it starts the page's action.
  const auto chain = [this](std::initializer_list<QLineEdit*> fields, QPushButton* action) {
    QLineEdit* previous = nullptr;
    for (QLineEdit* field : fields) {
      // For the login list, Enter in the e-mail field focuses the password, and Enter in the
      // password field focuses the computer name.
      if (previous != nullptr) connect(previous, &QLineEdit::returnPressed, field, [field] { field->setFocus(); });
      previous = field;
    }
    // The lists are never empty, so previous is the last field here; the action is clicked only
    // while enabled, and Go enables exactly the buttons it shows.
    connect(previous, &QLineEdit::returnPressed, action, [action] {
      if (action->isEnabled()) action->click();
    });
  };
  chain({pages_.name, pages_.email, pages_.password, pages_.confirmation, pages_.check_code, pages_.computer_name},
        sign_up_);
  chain({pages_.login_email, pages_.login_password, pages_.login_computer_name}, connect_);
}

void WelcomeWizard::FillFolderPaths() {
  // The program's own folder is only shown; it has no checkbox of its own in this step.
  pages_.vanehold_path->setText(Q(web::DefaultFolderPath()));
  // A folder this desktop does not have is not offered: there is nothing in it to back up.
  for (auto [box, label, path] : {std::tuple{pages_.documents, pages_.documents_path, platform::GetDocumentsFolder()},
                                  std::tuple{pages_.favorites, pages_.favorites_path, platform::GetFavoritesFolder()}}) {
    label->setText(Q(path));
    std::error_code ignored;
    // The error_code overload makes a missing or unreadable path give false instead of throwing,
    // and an empty path is disabled without asking the filesystem; the label still shows the path
    // either way.
    box->setEnabled(!path.empty() && std::filesystem::is_directory(path, ignored));
  }
}

void WelcomeWizard::Go(TWelcomeOperate state) {
  // Stored first, because imgNextClick and imgBackClick compute the next state from state_.
  state_ = state;
  const WelcomeButtons shown = SetButtonState(state);
  for (auto [button, on] : {std::pair{back_, shown.back}, std::pair{next_, shown.next},
                            std::pair{connect_, shown.connect}, std::pair{sign_up_, shown.sign_up},
                            std::pair{finish_, shown.finish}}) {
    // Visibility and enabling go together, so Enter in a field can never click a button the page
    // hides.
    button->setVisible(on);
    button->setEnabled(on);
  }
  part_->setText(Q(shown.part));
  part_->setVisible(!shown.part.empty());
  // The page is looked up by object name, and BuildWelcomePages names each page after the caption
  // the flow returns in shown.page.
  pages_.book->setCurrentWidget(pages_.book->findChild<QWidget*>(Q(shown.page)));
  // Each page starts where the keyboard is wanted first.
  if (state == woWelcome) (pages_.has_account->isChecked() ? pages_.has_account : pages_.no_account)->setFocus();
  if (state == woCreate) {
    // A fresh code is drawn on every entry to the page, including a return through Back.
    NewCheckCode();
    pages_.name->setFocus();
  }
  // With account_name given, the e-mail is filled in, so the cursor starts in the password field.
  if (state == woLogin) (pages_.login_email->text().isEmpty() ? pages_.login_email : pages_.login_password)->setFocus();
  // The documents box gets focus only when FillFolderPaths found that folder.
  if (state == woFinish && pages_.documents->isEnabled()) pages_.documents->setFocus();
}

void WelcomeWizard::NewCheckCode() {
  // check_code_ is kept so that CheckSignUpPage can compare the typed code with it; the picture is
  // drawn from the same generator.
  check_code_ = DrawCheckCode(random_);
  pages_.check_code_picture->setPixmap(GetBitMapByDigit(check_code_, random_));
}

// The welcome page's radio choice decides the branch NextState takes.
void WelcomeWizard::imgNextClick() { Go(NextState(state_, pages_.has_account->isChecked())); }

void WelcomeWizard::imgBackClick() { Go(BackState(state_)); }

void WelcomeWizard::imgConnectClick() {
  waiting_->Start();
  // The request's fields go in the order e-mail, name, password and computer name, as in the
  // sign-up call; the login page has no name, so it is sent empty.
  commands_.sign_in({S(pages_.login_email), {}, S(pages_.login_password), S(pages_.login_computer_name)},
                    ToWindow<app::AccountOutcome, WelcomeWizard>(
                        this, [](WelcomeWizard& wizard, app::AccountOutcome outcome) { wizard.SignedIn(outcome); }));
}

void WelcomeWizard::SignedIn(const app::AccountOutcome& outcome) {
  waiting_->End();
  // On failure the wizard stays on the login page with the fields as typed.
  if (outcome.result != app::AccountResult::kSignedIn) {
    Warn(kLoginCaption, Q(AccountFailureText(outcome)));
    return;
  }
  // Set before the tour begins, so that closing the wizard during the tour no longer asks the exit
  // question.
  succeeded_ = true;
  app::PlaceGettingStarted(commands_.program_folder, web::DefaultFolderPath());
  // A new account that was made elsewhere still takes the tour.
  if (outcome.setup_code == "2") {
    Go(woPart1);
    return;
  }
  HandOver();
}

void WelcomeWizard::imgSignupClick() {
  const SignUpPage page{S(pages_.name),         S(pages_.email),      S(pages_.password),
                        S(pages_.confirmation), S(pages_.check_code), S(pages_.computer_name)};
  // A refusal is decided locally against check_code_, and no request is sent until the page
  // passes.
  if (const std::optional<SignUpRefusal> refusal = CheckSignUpPage(page, check_code_)) {
    if (refusal->clear_passwords) {
      pages_.password->clear();
      pages_.confirmation->clear();
    }
    if (refusal->new_check_code) {
      NewCheckCode();
      pages_.check_code->clear();
    }
    QLineEdit* const fields[] = {pages_.name,         pages_.email,      pages_.password,
                                 pages_.confirmation, pages_.check_code, pages_.computer_name};
    // refusal->focus indexes this array, so its order must stay the page order that the focus
    // values follow.
    fields[static_cast<int>(refusal->focus)]->setFocus();
    Warn(kSignUpCaption, Q(refusal->message));
    return;
  }
  waiting_->Start();
  commands_.sign_up({page.email, page.name, page.password, page.computer_name},
                    ToWindow<app::AccountOutcome, WelcomeWizard>(
                        this, [](WelcomeWizard& wizard, app::AccountOutcome outcome) { wizard.SignedUp(outcome); }));
}

void WelcomeWizard::SignedUp(const app::AccountOutcome& outcome) {
  waiting_->End();
  // Only a signed-in result counts; any other result leaves the wizard on the sign-up page and
  // still asks before closing.
  succeeded_ = outcome.result == app::AccountResult::kSignedIn;
  if (!succeeded_) {
    Warn(kSignUpCaption, Q(AccountFailureText(outcome)));
    return;
  }
  Go(woPart1);
}

void WelcomeWizard::imgFinishClick() {
  std::vector<app::ChosenFolder> chosen;
  // The names in the account stay these whatever the folders are called here.
  if (pages_.documents->isChecked()) chosen.push_back({kDocumentsFolderName, pages_.documents_path->text().toStdString()});
  if (pages_.favorites->isChecked()) chosen.push_back({kFavoritesFolderName, pages_.favorites_path->text().toStdString()});
  const auto finish = [](WelcomeWizard& wizard, bool sent) {
    wizard.waiting_->End();
    // A refusal is only reported: the getting-started files are still placed and the wizard still
    // hands over, and Warn's parentless box survives the close.
    if (!sent) wizard.Warn(kSignUpCaption, Q(DefaultFoldersRefusedText()));
    app::PlaceGettingStarted(wizard.commands_.program_folder, web::DefaultFolderPath());
    app::RemoveShippedGettingStarted(wizard.commands_.program_folder);
    wizard.HandOver();
  };
  // With no folder chosen, nothing is sent and finish runs at once with sent = true, so no warning
  // appears.
  if (chosen.empty()) return finish(*this, true);
  waiting_->Start();
  commands_.send_folders(std::move(chosen), ToWindow<bool, WelcomeWizard>(this, finish));
}

void WelcomeWizard::HandOver() {
  // Set before close, so that closeEvent accepts without asking; userConnected is emitted before
  // the dialog closes.
  succeeded_ = true;
  Q_EMIT userConnected();
  close();
}

void WelcomeWizard::Warn(const QString& caption, const QString& text) {
  // An empty text shows nothing, so callers may pass a failure text that has nothing to say.
  if (text.isEmpty()) return;
  // Not the wizard's child: a message told as it hands over outlives it.
  auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok);
  box->setObjectName(QStringLiteral("messageBox"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // open returns at once so that the caller carries on, and WA_DeleteOnClose frees the box when it
  // is dismissed.
  box->open();
}

// Routing Escape through close makes it pass through closeEvent and its question, like the
// window's close button.
void WelcomeWizard::reject() { close(); }

void WelcomeWizard::closeEvent(QCloseEvent* event) {
  if (succeeded_) {
    event->accept();
    return;
  }
  QMessageBox question(QMessageBox::Information, QStringLiteral("Vanehold"),
                       QStringLiteral("Are you sure you want to exit Vanehold?"), QMessageBox::Yes | QMessageBox::No,
                       this);
  question.setObjectName(QStringLiteral("exitQuestion"));
  // No is the default, so pressing Enter keeps the wizard open; only Yes accepts the close and
  // emits userExits.
  question.setDefaultButton(QMessageBox::No);
  if (question.exec() != QMessageBox::Yes) {
    event->ignore();
    return;
  }
  event->accept();
  Q_EMIT userExits();
}

bool WelcomeWizard::eventFilter(QObject* watched, QEvent* event) {
  // The code is not redrawn while a request is waiting, so the code checked stays the one shown;
  // the event always goes on to QDialog and is not consumed.
  if (watched == pages_.check_code_picture && event->type() == QEvent::MouseButtonRelease && waiting_ != nullptr &&
      !waiting_->running())
    NewCheckCode();
  return QDialog::eventFilter(watched, event);
}

}  // namespace vh::ui
