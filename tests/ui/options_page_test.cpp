/*
 * Tests the options page against a controller whose options are read and written through the
 * client API, with XDG_CONFIG_HOME pointed into the test directory. The fixture binds the page's
 * tray commands to that API, so every page made by OpenPage does a real read and must emit
 * optionsShown before the test looks at it. Apply clicks the apply picture, waits for saveAnswered
 * and hands back whichever message box is then visible. All widgets are found by object name, so
 * renaming one on the page breaks these lookups. The unlink command only counts calls and reports
 * success.
 */
#include "ui/options_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <filesystem>

#include "app/client_api.h"
#include "platform/autostart.h"
#include "store/config.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/platform/scoped_env.h"
#include "ui/navigation_picture.h"

namespace vh::ui {
namespace {

// The page on the options of a real controller's data folder, read and saved through the API.
class OptionsPageTest : public app::ControllerTest {
 protected:
  // The constructor body runs after every member below is initialised, so api is already bound to
  // the started controller when these lambdas capture this; each one passes the page's completion
  // callback straight to the API.
  OptionsPageTest() {
    commands.read_options = [this](app::Done<app::ClientOptions> done) { api.ReadOptions(std::move(done)); };
    commands.write_options = [this](app::ClientOptions options, app::Done<bool> done) {
      api.WriteOptions(std::move(options), std::move(done));
    };
    // Unlinking is not carried out: the call is counted for the unlink test and answered with
    // true, so the page goes on as after a success.
    commands.unlink = [this](app::Done<bool> done) {
      ++unlinks;
      done(true);
    };
  }
  // Message boxes opened by the page remain top-level widgets after the page is gone; deleting
  // them keeps a later test's search of top-level widgets from finding them.
  ~OptionsPageTest() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(widget)) delete widget;
  }

  // Builds the controller and runs its form-creation step. api's initialiser calls this, and
  // config_home is declared above api, so the environment variable is already set when the
  // controller starts.
  app::Controller& Started() {
    app::Controller& c = Make();
    c.FormCreate();
    return c;
  }
  // A page as the service centre makes it, once its options have been read and shown.
  std::unique_ptr<OptionsPage> OpenPage() {
    // optionsShown has to come after construction returns, or this spy would miss it; wait runs
    // the event loop for up to five seconds so the asynchronous read can answer.
    auto page = std::make_unique<OptionsPage>(commands);
    QSignalSpy shown(page.get(), &OptionsPage::optionsShown);
    EXPECT_TRUE(shown.wait(5000));
    return page;
  }
  template <typename Widget>
  static Widget* Find(QWidget& page, const char* name) {
    // findChild searches all descendants by object name; a missing widget records a failure that
    // names it.
    auto* widget = page.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Clicks Apply and waits for the answer; the message box it left.
  QMessageBox* Apply(OptionsPage& page) {
    // The spy is made before the click so that an answer emitted at once is still caught.
    QSignalSpy answered(&page, &OptionsPage::saveAnswered);
    Find<NavigationPicture>(page, "imgApply")->click();
    EXPECT_TRUE(answered.wait(5000));
    // Returns the first visible message box, or null if the answer showed none; hidden boxes left
    // over from earlier answers are skipped.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
    return nullptr;
  }

  // Declared first so that the variable is set before api's initialiser starts the controller, and
  // restored when the fixture is destroyed.
  test::ScopedEnv config_home{"XDG_CONFIG_HOME", dir.MakeDir("config")};
  app::ClientApi api{Started()};
  TrayCommands commands;
  int unlinks = 0;
};

TEST_F(OptionsPageTest, ShowsTheStoredOptions) {
  store::OptionSettings stored;
  stored.inform = false;
  stored.connection_speed = 3;
  stored.proxy_type = store::kProxyByHand;
  stored.proxy = {"proxy.lan", "3128", "bob", "secret"};
  ASSERT_TRUE(store::SaveOptionSettings(ConfigPath(), stored, app::kTestMachineKey));

  auto page = OpenPage();
  // The config folder is fresh and holds no autostart entry, so the startup box stays unchecked
  // even though other settings were stored.
  EXPECT_FALSE(Find<QCheckBox>(*page, "chkStartup")->isChecked()) << "no autostart entry";
  EXPECT_TRUE(Find<QCheckBox>(*page, "chkAutomatically")->isChecked());
  // This box is expected to be checked and disabled whatever was stored.
  EXPECT_FALSE(Find<QCheckBox>(*page, "chkAutomatically")->isEnabled());
  EXPECT_FALSE(Find<QCheckBox>(*page, "chkInform")->isChecked());
  EXPECT_EQ(Find<QSlider>(*page, "TrackBarSpeed")->value(), 3);
  EXPECT_TRUE(Find<QRadioButton>(*page, "rbManually")->isChecked());
  EXPECT_EQ(Find<QLineEdit>(*page, "edtServer")->text(), QStringLiteral("proxy.lan"));
  EXPECT_EQ(Find<QLineEdit>(*page, "edtPort")->text(), QStringLiteral("3128"));
  EXPECT_EQ(Find<QLineEdit>(*page, "edtUsername")->text(), QStringLiteral("bob"));
  auto* password = Find<QLineEdit>(*page, "medtPassword");
  EXPECT_EQ(password->text(), QStringLiteral("secret"));
  // The stored password is shown in full in the field's text but masked on screen, and the field
  // can be edited because the proxy is set by hand.
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(password->isEnabled());

  // The expected group title puts the computer name in parentheses, with a space before the
  // closing bracket.
  page->ShowAccount("ann@example.com", "DESK");
  EXPECT_EQ(Find<QLabel>(*page, "lblAccout")->text(), QStringLiteral("ann@example.com"));
  EXPECT_EQ(Find<QGroupBox>(*page, "grpAccount")->title(),
            QStringLiteral("Accout Information for this computer (DESK )"));
}

// Switching choices keeps the texts until the page is shown again; "No proxy" saved, they are
// gone.
TEST_F(OptionsPageTest, TheProxyChoiceEnablesTheBoxesAndKeepsTheirTextsUntilSaved) {
  auto page = OpenPage();
  auto* server = Find<QLineEdit>(*page, "edtServer");
  // With no stored settings the page starts on no proxy, so the server box is disabled.
  EXPECT_FALSE(server->isEnabled());
  Find<QRadioButton>(*page, "rbManually")->click();
  EXPECT_TRUE(server->isEnabled());
  QTest::keyClicks(server, QStringLiteral("proxy.lan"));
  // Choosing the automatic proxy disables the box again but keeps what was typed in it.
  Find<QRadioButton>(*page, "rbAutoProxy")->click();
  EXPECT_FALSE(server->isEnabled());
  EXPECT_EQ(server->text(), QStringLiteral("proxy.lan"));
  Find<QRadioButton>(*page, "rbNoProxy")->click();
  // Saving with no proxy drops the typed server: after reopening, both the box and the stored
  // proxy settings are empty.
  ASSERT_NE(Apply(*page), nullptr);

  auto again = OpenPage();
  EXPECT_TRUE(Find<QRadioButton>(*again, "rbNoProxy")->isChecked());
  EXPECT_EQ(Find<QLineEdit>(*again, "edtServer")->text(), QString());
  EXPECT_FALSE(store::ReadProxySettings(ConfigPath(), app::kTestMachineKey));
}

TEST_F(OptionsPageTest, ThePortTakesDigitsAndAPointOnly) {
  auto page = OpenPage();
  Find<QRadioButton>(*page, "rbManually")->click();
  auto* port = Find<QLineEdit>(*page, "edtPort");
  // Letters and minus signs are dropped as they are typed: from "8a0.8-0" the page keeps 8, 0,
  // '.', 8 and 0, which gives "80.80".
  QTest::keyClicks(port, QStringLiteral("8a0.8-0"));
  EXPECT_EQ(port->text(), QStringLiteral("80.80"));
  // Editing still works after filtering: backspace removes the last character.
  QTest::keyClick(port, Qt::Key_Backspace);
  EXPECT_EQ(port->text(), QStringLiteral("80.8"));
}

// Read, change, save, read again: the configuration, the autostart entry and the client's flag.
TEST_F(OptionsPageTest, ApplySavesWhatThePageShows) {
  auto page = OpenPage();
  Find<QCheckBox>(*page, "chkStartup")->setChecked(true);
  Find<QCheckBox>(*page, "chkInform")->setChecked(false);
  Find<QSlider>(*page, "TrackBarSpeed")->setValue(1);
  Find<QRadioButton>(*page, "rbManually")->click();
  // The server is typed with spaces around it but read back as "proxy.lan", so Apply trims it
  // before saving.
  QTest::keyClicks(Find<QLineEdit>(*page, "edtServer"), QStringLiteral(" proxy.lan "));
  QTest::keyClicks(Find<QLineEdit>(*page, "edtPort"), QStringLiteral("3128"));
  QTest::keyClicks(Find<QLineEdit>(*page, "medtPassword"), QStringLiteral("secret"));

  QMessageBox* saved = Apply(*page);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->objectName(), QStringLiteral("savedMessage"));
  EXPECT_EQ(saved->windowTitle(), QStringLiteral("Vanehold - Option"));
  EXPECT_EQ(saved->text(), QStringLiteral("Your settings have been saved successfully."));
  // The success message is expected to use the warning icon.
  EXPECT_EQ(saved->icon(), QMessageBox::Warning);
  // Apply also changes the running controller's flag, not just the stored file.
  EXPECT_FALSE(controller->flags.inform);
  EXPECT_TRUE(platform::IsAutostartEnabled());
  const auto proxy = store::ReadProxySettings(ConfigPath(), app::kTestMachineKey);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->server, "proxy.lan");

  auto again = OpenPage();
  EXPECT_TRUE(Find<QCheckBox>(*again, "chkStartup")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(*again, "chkInform")->isChecked());
  EXPECT_EQ(Find<QSlider>(*again, "TrackBarSpeed")->value(), 1);
  EXPECT_EQ(Find<QLineEdit>(*again, "edtServer")->text(), QStringLiteral("proxy.lan"));
  EXPECT_EQ(Find<QLineEdit>(*again, "medtPassword")->text(), QStringLiteral("secret"));

  // Unchecking startup and applying again has to remove the autostart entry file.
  Find<QCheckBox>(*again, "chkStartup")->setChecked(false);
  ASSERT_NE(Apply(*again), nullptr);
  EXPECT_FALSE(std::filesystem::exists(platform::AutostartEntryPath()));
}

TEST_F(OptionsPageTest, UnlinkingAsksFirstAndNoLeavesEverythingAsItIs) {
  auto page = OpenPage();
  // The question is answered No first, then Yes, on the same page; the count stays 0 after No and
  // is 1 after Yes.
  for (const bool yes : {false, true}) {
    Find<QPushButton>(*page, "btn1")->click();
    QMessageBox* question = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == QStringLiteral("unlinkQuestion") && widget->isVisible())
        question = qobject_cast<QMessageBox*>(widget);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Are you sure you would like to unlink this computer? "));
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Vanehold"));
    // No is the default button, so pressing Enter does not unlink.
    EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));
    question->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    // Lets the work queued by the answer run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(unlinks, yes ? 1 : 0);
  }
  QCoreApplication::processEvents();
  // The override cursor set while asking must be gone once the question is answered, for either
  // answer.
  EXPECT_FALSE(QApplication::overrideCursor()) << "the hourglass goes with the answer";
}

}  // namespace
}  // namespace vh::ui
