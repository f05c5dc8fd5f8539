/*
 * Drives the welcome wizard against a real client API and a running service process: moving
 * between the welcome, create and login pages, the six tour parts and finish; the sign-up form's
 * local checks; the exit question on close; sign-in and sign-up answers from the service; and the
 * folders sent at finish. The fixture builds a controller configured for the service and gives
 * each test its own HOME holding Documents and Pictures. It also records every folder list sent.
 * Helpers read the one visible message box, answer the exit question from a queued timer, and
 * press a button and then wait for the busy panel to stop.
 */
#include "ui/welcome_wizard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "app/client_api.h"
#include "app/getting_started.h"
#include "index/index_download.h"
#include "web/account.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/service_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

using namespace presentation;
namespace fs = std::filesystem;

// The text of the one message shown, which is then closed; empty when none is shown.
std::string TakeMessage() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget);
        box != nullptr && box->isVisible() && box->objectName() == QStringLiteral("messageBox"))
      boxes.push_back(box);
  // With more than one visible box, a fixed text is returned so that any expected message fails to
  // match and no box is picked at random. With none, the empty string matches the tests that
  // expect no message.
  if (boxes.size() != 1) return boxes.empty() ? "" : "several messages";
  // Title and text are joined by ": ", as in "Vanehold - Sign up: The passwords do not match. Try
  // again.".
  const std::string text = boxes[0]->windowTitle().toStdString() + ": " + boxes[0]->text().toStdString();
  // Once closed, the box is no longer visible, so the next call does not count it again.
  boxes[0]->close();
  return text;
}

// Answers the exit question, once it is asked, with `button`.
void AnswerExitQuestion(QMessageBox::StandardButton button, bool& asked) {
  // A zero-delay shot runs when the event loop next turns. That happens inside the question's own
  // loop, started by the close() that follows, so the box exists when this searches the top-level
  // widgets.
  QTimer::singleShot(0, [button, &asked] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->objectName() == "exitQuestion") {
        // asked is set only when a box with this name is found, and is true only if the title and
        // text match and No is the default. If no such box appears it keeps the caller's value.
        asked = box->windowTitle() == QStringLiteral("Vanehold") &&
                box->text() == QStringLiteral("Are you sure you want to exit Vanehold?") &&
                box->defaultButton() == box->button(QMessageBox::No);
        box->button(button)->click();
      }
  });
}

// The wizard on a controller whose configuration names a running stand-in service, with a home
// folder of its own; account commands go through the real API.
class WelcomeWizardTest : public app::ControllerTest {
 protected:
  // UseService points the controller's configuration at the service's URL, certificate and S3
  // address. Documents and Pictures exist so the finish page can offer them, and the program
  // folder exists to hold the getting-started document.
  WelcomeWizardTest() {
    EXPECT_TRUE(UseService(service.Url(), service.CertPath(), service.S3Url()));
    fs::create_directories(home.PathOf("Documents"));
    fs::create_directories(home.PathOf("Pictures"));
    fs::create_directories(program.Path());
  }
  ~WelcomeWizardTest() override {
    // Deletes any message box still at top level, so one test's leftover cannot be found by the
    // next test's searches.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(widget)) delete widget;
  }

  // The lambdas hold api by reference, so the ClientApi must outlive every wizard built on these
  // commands. send_folders records the list before moving it on, so tests can see what finish sent
  // even when the service refuses it.
  WelcomeCommands Commands(app::ClientApi& api) {
    return {
        .sign_in = [&api](app::AccountForm form, app::Done<app::AccountOutcome> done) {
          api.SignIn(std::move(form), std::move(done));
        },
        .sign_up = [&api](app::AccountForm form, app::Done<app::AccountOutcome> done) {
          api.Register(std::move(form), std::move(done));
        },
        .send_folders = [this, &api](std::vector<app::ChosenFolder> folders, app::Done<bool> done) {
          sent.push_back(folders);
          api.SendVaneholdFolder(std::move(folders), std::move(done));
        },
        .forgot_password_link = [&api](app::Done<std::string> done) { api.ForgotPasswordLink(std::move(done)); },
        .program_folder = program.Path(),
    };
  }

  std::unique_ptr<WelcomeWizard> Open(TWelcomeOperate start = woWelcome, const QString& name = {}) {
    // FormCreate runs before the ClientApi is built on the controller. api is kept in the fixture
    // so later wizards in the same test can reuse it through Commands.
    app::Controller& c = Make();
    c.FormCreate();
    api = std::make_unique<app::ClientApi>(c);
    auto wizard = std::make_unique<WelcomeWizard>(Commands(*api), start, name);
    wizard->show();
    return wizard;
  }

  // Clicks the wizard's button and waits, while the busy mark runs, for the service's answer.
  static void Press(WelcomeWizard& wizard, const char* button) {
    auto* pressed = wizard.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(pressed, nullptr) << button;
    ASSERT_TRUE(pressed->isVisible() && pressed->isEnabled()) << button;
    pressed->click();
    // WaitingPanel1 is the wizard's busy overlay. Up to 3000 waits of 5 ms give the service about
    // 15 seconds to answer before the expectation below fails.
    auto* busy = wizard.findChild<WaitingPanel*>(QStringLiteral("WaitingPanel1"));
    for (int i = 0; i < 3000 && busy->running(); ++i) QTest::qWait(5);
    EXPECT_FALSE(busy->running()) << button;
  }
  // check_code() exposes the code the wizard drew, so this form passes the wizard's own checks
  // unless a test overwrites a field afterwards.
  static void SignUpForm(WelcomeWizard& wizard, const std::string& email, const std::string& password = "secret_1") {
    const WelcomePages& p = wizard.pages();
    p.name->setText(QStringLiteral("Ann"));
    p.email->setText(QString::fromStdString(email));
    p.password->setText(QString::fromStdString(password));
    p.confirmation->setText(QString::fromStdString(password));
    p.check_code->setText(QString::number(wizard.check_code()));
    p.computer_name->setText(QStringLiteral("DESK"));
  }

  test::ServiceProcess service;
  test::TempDir home;
  test::TempDir program;
  // HOME points at the temporary folder, so default paths such as Desktop/My VaneHold resolve
  // inside it.
  test::ScopedEnv home_env{"HOME", home.Path()};
  test::ScopedEnv config_env{"XDG_CONFIG_HOME", std::nullopt};
  std::unique_ptr<app::ClientApi> api;
  std::vector<std::vector<app::ChosenFolder>> sent;
};

// The result is the current page's object name, then the visible navigation buttons in a fixed
// order, then the part label in brackets when shown, as in "part1: imgNext [Part 1 of 6]".
std::string ShownButtons(const WelcomeWizard& wizard) {
  std::string shown = wizard.pages().book->currentWidget()->objectName().toStdString() + ":";
  for (const char* name : {"imgBack", "imgNext", "imgConnect", "imgSignup", "imgFinish"})
    if (wizard.findChild<QPushButton*>(QString::fromLatin1(name))->isVisible()) shown += std::string(" ") + name;
  auto* part = wizard.findChild<QLabel*>(QStringLiteral("lblpart"));
  if (part->isVisible()) shown += " [" + part->text().toStdString() + "]";
  return shown;
}

TEST_F(WelcomeWizardTest, ThePagesFollowTheButtonsAndTheWelcomePagesChoice) {
  auto wizard = Open();
  struct Step {
    const char* press;  // a button, or a radio button to choose
    const char* shown;
  };
  // Each step presses and then compares. Choosing rbHaveAccount keeps the Welcome page but sends
  // the next imgNext to Login instead of Create.
  const Step steps[] = {
      {"", "Welcome: imgNext"},
      {"imgNext", "Create: imgBack imgSignup"},
      {"imgBack", "Welcome: imgNext"},
      {"rbHaveAccount", "Welcome: imgNext"},
      {"imgNext", "Login: imgBack imgConnect"},
      {"imgBack", "Welcome: imgNext"},
  };
  for (const Step& step : steps) {
    // An empty press only inspects the page shown at the start.
    if (*step.press != '\0') QTest::mouseClick(wizard->findChild<QAbstractButton*>(step.press), Qt::LeftButton);
    EXPECT_EQ(ShownButtons(*wizard), step.shown) << step.press;
  }
  EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Welcome to Vanehold"));
  EXPECT_EQ(wizard->size(), QSize(465, 433));
  // Both computer name fields start with this computer's name.
  EXPECT_FALSE(wizard->pages().computer_name->text().isEmpty());
  EXPECT_EQ(wizard->pages().login_computer_name->text(), wizard->pages().computer_name->text());
}

TEST_F(WelcomeWizardTest, TheSignUpPagesOwnChecksMoveTheFocusAndDrawANewCode) {
  auto wizard = Open();
  wizard->findChild<QPushButton*>("imgNext")->click();
  const WelcomePages& p = wizard->pages();
  SignUpForm(*wizard, "ann@example.com");
  p.confirmation->setText(QStringLiteral("secret_2"));
  wizard->findChild<QPushButton*>("imgSignup")->click();
  EXPECT_EQ(TakeMessage(), "Vanehold - Sign up: The passwords do not match. Try again.");
  EXPECT_TRUE(p.password->text().isEmpty());
  EXPECT_TRUE(p.confirmation->text().isEmpty());
  EXPECT_EQ(wizard->focusWidget(), p.password);

  SignUpForm(*wizard, "ann@example.com");
  const int old_code = wizard->check_code();
  const QImage old_picture = p.check_code_picture->pixmap().toImage();
  // Any value other than the drawn code will do: a drawn 4321 is entered as 4322, and 9998 is
  // entered as 1000.
  p.check_code->setText(QString::number(old_code == 9998 ? 1000 : old_code + 1));
  wizard->findChild<QPushButton*>("imgSignup")->click();
  EXPECT_EQ(TakeMessage(), "Vanehold - Sign up: The Check Code do not match. Try again.");
  EXPECT_TRUE(p.check_code->text().isEmpty());
  EXPECT_EQ(wizard->focusWidget(), p.check_code);
  EXPECT_NE(p.check_code_picture->pixmap().toImage(), old_picture);
  // The old code no longer passes (unless the new draw repeated it).
  if (wizard->check_code() != old_code) {
    p.check_code->setText(QString::number(old_code));
    wizard->findChild<QPushButton*>("imgSignup")->click();
    EXPECT_EQ(TakeMessage(), "Vanehold - Sign up: The Check Code do not match. Try again.");
  }
  // Enter moves along the fields.
  p.name->setFocus();
  QTest::keyClick(p.name, Qt::Key_Return);
  EXPECT_EQ(wizard->focusWidget(), p.email);
  EXPECT_EQ(wizard->state(), woCreate);
  // The local checks alone send no folders.
  EXPECT_TRUE(sent.empty());
}

TEST_F(WelcomeWizardTest, ClosingBeforeASuccessAsksAndNoKeepsTheWizardOpen) {
  auto wizard = Open();
  wizard->findChild<QPushButton*>("imgNext")->click();
  QSignalSpy exits(wizard.get(), &WelcomeWizard::userExits);
  bool asked = false;
  // The answer is queued before close(), so it is clicked from inside the question's loop. With No
  // the close is cancelled and userExits is not emitted.
  AnswerExitQuestion(QMessageBox::No, asked);
  wizard->close();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_EQ(wizard->state(), woCreate);
  EXPECT_EQ(exits.count(), 0);

  // Reset so that the second close must ask the question again to pass.
  asked = false;
  AnswerExitQuestion(QMessageBox::Yes, asked);
  wizard->close();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(wizard->isVisible());
  EXPECT_EQ(exits.count(), 1);
}

TEST_F(WelcomeWizardTest, ASignUpOnTheServiceLeadsToTheTourAndThenClosingAsksNothing) {
  auto wizard = Open();
  QSignalSpy connected(wizard.get(), &WelcomeWizard::userConnected);
  QSignalSpy exits(wizard.get(), &WelcomeWizard::userExits);
  wizard->findChild<QPushButton*>("imgNext")->click();
  SignUpForm(*wizard, "ann_lee@example.com");
  // Enter in the computer's name signs up, as the button does.
  wizard->pages().computer_name->setFocus();
  QTest::keyClick(wizard->pages().computer_name, Qt::Key_Return);
  auto* busy = wizard->findChild<WaitingPanel*>(QStringLiteral("WaitingPanel1"));
  // Right after Enter, the busy panel runs and Back is disabled, which shows the request is still
  // out.
  EXPECT_TRUE(busy->running());
  EXPECT_FALSE(wizard->findChild<QPushButton*>("imgBack")->isEnabled());
  for (int i = 0; i < 3000 && busy->running(); ++i) QTest::qWait(5);
  EXPECT_EQ(TakeMessage(), "");
  EXPECT_EQ(ShownButtons(*wizard), "part1: imgNext [Part 1 of 6]");
  EXPECT_TRUE(wizard->succeeded());
  // The controller's identity now names the newly created account.
  EXPECT_EQ(controller->IdentitySnapshot().account_name, "ann_lee@example.com");

  wizard->close();  // no question: the exit question would block here
  EXPECT_FALSE(wizard->isVisible());
  EXPECT_EQ(connected.count(), 0);
  EXPECT_EQ(exits.count(), 0);

  // The same address again: the service says it exists, and the page stays.
  auto again = std::make_unique<WelcomeWizard>(Commands(*api), woCreate);
  again->show();
  SignUpForm(*again, "ann_lee@example.com");
  Press(*again, "imgSignup");
  EXPECT_EQ(TakeMessage(), "Vanehold - Sign up: This account is exist.");
  EXPECT_EQ(again->state(), woCreate);
  EXPECT_FALSE(again->succeeded());
}

TEST_F(WelcomeWizardTest, SignInRefusalsAreShownAndASuccessHandsOverAtOnce) {
  auto wizard = Open(woLogin, QStringLiteral("eve@example.com"));
  EXPECT_EQ(ShownButtons(*wizard), "Login: imgBack imgConnect");
  EXPECT_EQ(wizard->pages().login_email->text(), QStringLiteral("eve@example.com"));
  web::AccountInfo info;
  // The account is created directly through the web layer with the configured connection, so the
  // wizard only has to sign in. The test stops unless the result is kAccountSignedIn.
  ASSERT_EQ(web::CreateUser(web::FromConfig(ConfigPath(), {}), "eve@example.com", "Eve", "pw1", "DESK", info, {}),
            web::kAccountSignedIn);
  QSignalSpy connected(wizard.get(), &WelcomeWizard::userConnected);
  wizard->pages().login_password->setText(QStringLiteral("wrong"));
  Press(*wizard, "imgConnect");
  EXPECT_EQ(TakeMessage(), "Vanehold - Login: The username or password you entered is incorrect.");
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_EQ(connected.count(), 0);

  // The getting-started document goes to the default folder once signed in.
  program.WriteFile(app::kGettingStartedName, "{\\rtf1 Welcome}");
  wizard->pages().login_password->setText(QStringLiteral("pw1"));
  Press(*wizard, "imgConnect");
  EXPECT_EQ(TakeMessage(), "");
  EXPECT_EQ(connected.count(), 1);
  EXPECT_FALSE(wizard->isVisible());
  // Signing in copied the program folder's getting-started document into the default folder under
  // HOME.
  EXPECT_EQ(test::TempDir::ReadFile(home.PathOf("Desktop/My VaneHold/Getting Started.rtf")), "{\\rtf1 Welcome}");
}

TEST_F(WelcomeWizardTest, FinishSendsThePickedFoldersUnderTheirAccountNamesAndHandsOver) {
  auto wizard = Open();
  QSignalSpy connected(wizard.get(), &WelcomeWizard::userConnected);
  wizard->findChild<QPushButton*>("imgNext")->click();
  SignUpForm(*wizard, "ann@example.com");
  Press(*wizard, "imgSignup");
  ASSERT_EQ(wizard->state(), woPart1);
  // Six Next presses walk from part1 through the tour to the Finish page.
  for (int part = 1; part <= 6; ++part) wizard->findChild<QPushButton*>("imgNext")->click();
  ASSERT_EQ(ShownButtons(*wizard), "Finish: imgFinish");
  const WelcomePages& p = wizard->pages();
  // The default folder is checked and cannot be unchecked. The two optional folders offer HOME's
  // Documents and Pictures.
  EXPECT_TRUE(p.vanehold_folder->isChecked());
  EXPECT_FALSE(p.vanehold_folder->isEnabled());
  EXPECT_EQ(p.vanehold_path->text().toStdString(), home.PathOf("Desktop/My VaneHold"));
  EXPECT_EQ(p.documents_path->text().toStdString(), home.PathOf("Documents"));
  EXPECT_EQ(p.favorites_path->text().toStdString(), home.PathOf("Pictures"));
  // A document placed already is kept; the shipped one is removed at the end in any case.
  home.WriteFile("Desktop/My VaneHold/Getting Started.rtf", "mine");
  program.WriteFile(app::kGettingStartedName, "shipped");
  p.documents->setChecked(true);
  p.favorites->setChecked(true);
  Press(*wizard, "imgFinish");
  EXPECT_EQ(TakeMessage(), "");
  EXPECT_EQ(connected.count(), 1);
  EXPECT_FALSE(wizard->isVisible());
  // Only the two optional folders are sent, in order and under their account-side names. The
  // default folder is not in the sent list.
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 2u);
  EXPECT_EQ(sent[0][0].name, "My Documents");
  EXPECT_EQ(sent[0][1].name, "Favorites");
  EXPECT_EQ(test::TempDir::ReadFile(home.PathOf("Desktop/My VaneHold/Getting Started.rtf")), "mine");
  EXPECT_FALSE(fs::exists(program.PathOf(app::kGettingStartedName)));

  // The account holds them now, bound on this computer at the local folders: the next index
  // download lists them as this computer's own.
  const app::Identity who = controller->IdentitySnapshot();
  // GetNewData pulls the account's folders into the local database for this computer. The query
  // then lists each watcher folder by id as name=local path, with an empty path when none is
  // bound, joined by ";".
  ASSERT_TRUE(index::GetNewData(controller->Web, *controller->SqliteDB, who.account_number, who.computer_number,
                                who.password_digest, "", {}));
  EXPECT_EQ(controller->SqliteDB->QueryText(
                "select group_concat(foldername || '=' || ifnull((select folderpath from localwatcherfolderlist l "
                "where l.folderid = w.folderid), ''), ';') from (select * from watcherfolderlist order by id) w"),
            "My Vanehold=" + home.PathOf("Desktop/My VaneHold") + ";My Documents=" + home.PathOf("Documents") +
                ";Favorites=" + home.PathOf("Pictures"));
}

TEST_F(WelcomeWizardTest, NothingIsSentWithoutAPickAndARefusalIsToldButTheWizardStillHandsOver) {
  auto wizard = Open();
  QSignalSpy connected(wizard.get(), &WelcomeWizard::userConnected);
  wizard->findChild<QPushButton*>("imgNext")->click();
  SignUpForm(*wizard, "bob@example.com");
  Press(*wizard, "imgSignup");
  for (int part = 1; part <= 6; ++part) wizard->findChild<QPushButton*>("imgNext")->click();
  Press(*wizard, "imgFinish");
  // With neither optional folder checked, send_folders is never called, and finishing still hands
  // over.
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(connected.count(), 1);

  // Picked twice: once the account has its "My Documents", the second is refused.
  for (const char* told : {"", "Vanehold - Sign up: \"My Documents\" or \"Favorites\" cannot synchronize with your "
                               "account.Please re-add a new one after login."}) {
    WelcomeWizard finish(Commands(*api), woFinish);
    finish.show();
    QSignalSpy handed(&finish, &WelcomeWizard::userConnected);
    finish.pages().documents->setChecked(true);
    Press(finish, "imgFinish");
    EXPECT_EQ(TakeMessage(), told);
    EXPECT_EQ(handed.count(), 1);
  }
  // Each of the two finishes called send_folders once.
  EXPECT_EQ(sent.size(), 2u);
}

}  // namespace
}  // namespace vh::ui
