/*
 * Checks the tray shell as the real presenter drives it from client events, handed over through
 * the fixture's Show. It covers the menu layout, and the picture, hint and enabled items in each
 * client phase. It also covers which windows the tray and menu open and that repeated commands
 * reuse one window. Commands that answer on another thread are tried, since the shell must apply
 * their results only on the GUI thread. Links, balloons, notices, the missing system tray and the
 * sign-in wizard are checked too. Each test builds its own commands with `SetCommands`, and the
 * fixture deletes any message boxes left visible.
 */
#include "ui/tray_shell.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QThread>
#include <QUrl>

#include <thread>

#include "tests/ui/link_catcher.h"
#include "tests/ui/tray_shell_fixture.h"
#include "ui/picture_pack.h"

namespace vh::ui {
namespace {

using presentation::TrayIcon;

// The menu items whose state follows the client's, by object name.
const char* const kSessionItems[] = {"mniBrowseOnVanehold", "mniOpenVaneholdFolder", "mniViewPreviousVersions",
                                     "mniRecycleBin",       "mniSharedFolders",      "mniSharedFiles",
                                     "mniOption",           "mniServiceState"};
// These items must stay enabled in every phase, even before the first sync or while offline, so
// the user can always get help or quit.
const char* const kAlwaysEnabled[] = {"mniSupport", "mniHelp", "mniExitVaneHold"};

TEST_F(TrayShellTest, MenuHasItsItemsInOrder) {
  std::vector<std::string> shown;
  for (QAction* action : shell.menu().actions())
    shown.push_back(action->isSeparator() ? "-" : (action->objectName() + "|" + action->text()).toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "mniBrowseOnVanehold|Browse on Vanehold Website...", "-",
                       "mniOpenVaneholdFolder|Vanehold Folders", "mniViewPreviousVersions|Versions Management",
                       "mniRecycleBin|Undelete Files", "-", "mniSharedFolders|Shared Folders",
                       "mniSharedFiles|Shared Files", "-", "mniSupport|Support", "mniHelp|Help", "-",
                       "mniOption|Option...", "mniServiceState|Service State ...", "-", "mniExitVaneHold|Exit"}));
  // The shell's menu is also the tray icon's context menu.
  EXPECT_EQ(shell.tray().contextMenu(), &shell.menu());
}

TEST_F(TrayShellTest, MenuPictureAndHintFollowTheClientsPhases) {
  // The steps run one after another on the same shell, so each step's expectations build on the
  // events of the steps before it. For example, the user name "ann" from the first step appears in
  // the hint only once the client is online.
  struct Step {
    const char* phase;
    // Only mniOption is usable before the first sync finishes. All session items are enabled once
    // the client runs, and none of them while it is offline.
    std::vector<app::ClientEvent> events;
    TrayIcon picture;
    const char* hint;
    std::vector<std::string> enabled;  // of the session items
  } steps[] = {
      {"start",
       {app::AccountChanged{"ann"}, app::PhaseChanged{app::Phase::kStarting, {}}},
       TrayIcon::Disconnected,
       "Vanehold 1.0.2.1\nStatus:Connecting...",
       {"mniOption"}},
      {"connected",
       {app::ConnectionChanged{app::Connection::kOnline, {}}, app::PhaseChanged{app::Phase::kIndexing, {}}},
       TrayIcon::Disconnected,
       "Vanehold 1.0.2.1\nUser:ann\nStatus:Download remote file's indexes...",
       {"mniOption"}},
      {"first sync finished",
       {app::PhaseChanged{app::Phase::kRunning, {}}},
       TrayIcon::Connected,
       "Vanehold 1.0.2.1\nUser:ann\nStatus:Your backup is complete",
       {std::begin(kSessionItems), std::end(kSessionItems)}},
      {"busy",
       {app::WorkProgress{true, true, 0, 1, 0}},
       TrayIcon::Frame1,
       "Vanehold 1.0.2.1\nUser:ann\nRemain upload tasks: 1",
       {std::begin(kSessionItems), std::end(kSessionItems)}},
      {"disconnected",
       {app::ConnectionChanged{app::Connection::kOffline, {}}, app::AnimationTick{}},
       TrayIcon::Frame0,
       "Vanehold 1.0.2.1\nStatus:Connecting...",
       {}},
      {"connected again",
       {app::ConnectionChanged{app::Connection::kOnline, {}}, app::WorkProgress{false, true, 0, 0, 0}},
       TrayIcon::Connected,
       "Vanehold 1.0.2.1\nUser:ann\nStatus:Your backup is complete",
       {std::begin(kSessionItems), std::end(kSessionItems)}},
  };
  for (const Step& step : steps) {
    // Each event goes through the presenter, then the GUI events are handled, before the picture,
    // hint and items are compared.
    for (const app::ClientEvent& event : step.events) Show(event);
    EXPECT_EQ(shell.picture(), step.picture) << step.phase;
    // Compares the rendered 48-pixel image with DrawTrayPicture's output for the expected picture,
    // so the icon shown matches the picture the shell reports.
    EXPECT_EQ(shell.tray().icon().pixmap(48, 48).toImage(), DrawTrayPicture(step.picture, 48).toImage())
        << step.phase;
    EXPECT_EQ(shell.tray().toolTip().toStdString(), step.hint) << step.phase;
    std::vector<std::string> enabled;
    for (const char* item : kSessionItems)
      if (Item(item)->isEnabled()) enabled.push_back(item);
    EXPECT_EQ(enabled, step.enabled) << step.phase;
    for (const char* item : kAlwaysEnabled) EXPECT_TRUE(Item(item)->isEnabled()) << step.phase << " " << item;
  }
}

TEST_F(TrayShellTest, ClickAndDoubleClickOpenTheFoldersOnlyWhenTheyAreEnabled) {
  // Both a single click and a double click are tried, in a phase where the folder items are
  // disabled (Starting) and then enabled (Running).
  for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}) {
    for (bool enabled : {false, true}) {
      Show(app::PhaseChanged{enabled ? app::Phase::kRunning : app::Phase::kStarting, {}});
      Q_EMIT shell.tray().activated(reason);
      ASSERT_EQ(shell.centre() != nullptr, enabled) << reason;
      if (enabled) {
        EXPECT_EQ(shell.centre()->page(), CentrePage::VHFolder);
        // Deleting the centre means the next round again starts with no centre, so its null check
        // is meaningful.
        delete shell.centre();
      }
    }
  }
}

TEST_F(TrayShellTest, EachPageItemOpensTheCentreOnItsPage) {
  Show(app::PhaseChanged{app::Phase::kRunning, {}});
  const std::pair<const char*, CentrePage> cases[] = {
      {"mniOpenVaneholdFolder", CentrePage::VHFolder}, {"mniViewPreviousVersions", CentrePage::Versions},
      {"mniRecycleBin", CentrePage::Recycle},          {"mniSharedFolders", CentrePage::ShareFolders},
      {"mniSharedFiles", CentrePage::ShareFiles},      {"mniOption", CentrePage::Option},
      {"mniServiceState", CentrePage::About}};
  // All items reuse the same centre. Each trigger must make it visible and switch it to that
  // item's page.
  for (auto [item, page] : cases) {
    Item(item)->trigger();
    ASSERT_NE(shell.centre(), nullptr) << item;
    EXPECT_TRUE(shell.centre()->isVisible()) << item;
    EXPECT_EQ(shell.centre()->page(), page) << item;
  }
  // One centre, switched from page to page.
  EXPECT_EQ(QApplication::topLevelWidgets().count(shell.centre()), 1);
}

TEST_F(TrayShellTest, TheFileManagersCommandsOpenOneWindowOfEachKind) {
  // Only the contacts and the three folder-sharing commands have a window of their own. A folder
  // browse has none.
  EXPECT_TRUE(TrayShell::HasWindow(app::ShellCommand::kFriend));
  for (app::ShellCommand command : {app::ShellCommand::kFolderShare, app::ShellCommand::kFolderShareOption,
                                    app::ShellCommand::kUnFolderShare})
    EXPECT_TRUE(TrayShell::HasWindow(command));
  EXPECT_FALSE(TrayShell::HasWindow(app::ShellCommand::kFolderBrowse));
  shell.OpenShellWindow({app::ShellCommand::kFriend, {}});
  QPointer<QWidget> contacts = shell.friendWindow();
  ASSERT_NE(contacts, nullptr);
  EXPECT_TRUE(contacts->isVisible());
  EXPECT_EQ(contacts->windowTitle(), QStringLiteral("My Friend"));
  shell.OpenShellWindow({app::ShellCommand::kFriend, {}});
  // A second contacts command returns the open window instead of creating another one.
  EXPECT_EQ(shell.friendWindow(), contacts.data());
  // Closed, it is freed, and the next command opens a new one.
  contacts->close();
  // Flushing the deferred deletions runs the deletion the close asked for, so the guarded pointer
  // becomes null before the next command.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(contacts, nullptr);
  shell.OpenShellWindow({app::ShellCommand::kFriend, {}});
  EXPECT_NE(shell.friendWindow(), nullptr);
}

TEST_F(TrayShellTest, TheShareCommandsOpenOneWindowPerKindForTheFolderNamed) {
  using app::ShellCommand;
  shell.OpenShellWindow({ShellCommand::kFolderShare, "/home/ann/Docs"});
  QPointer<ShareOptionWindow> options = shell.shareOptionWindow();
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->isVisible());
  EXPECT_EQ(options->windowTitle(), QStringLiteral("Shared Folder Option"));
  EXPECT_EQ(options->path(), "/home/ann/Docs");
  // Sharing and the options of one folder are the same window; another folder replaces it.
  shell.OpenShellWindow({ShellCommand::kFolderShareOption, "/home/ann/Docs"});
  // The share command and the share-option command for the same folder open the same window.
  EXPECT_EQ(shell.shareOptionWindow(), options.data());
  shell.OpenShellWindow({ShellCommand::kFolderShareOption, "/home/ann/Music"});
  // A share-option command for another folder destroys the old window before the call returns,
  // with no deferred deletion to flush.
  EXPECT_EQ(options, nullptr);
  ASSERT_NE(shell.shareOptionWindow(), nullptr);
  EXPECT_EQ(shell.shareOptionWindow()->path(), "/home/ann/Music");

  shell.OpenShellWindow({ShellCommand::kUnFolderShare, "/home/ann/Old Photos"});
  QPointer<UnshareWindow> unshare = shell.unshareWindow();
  ASSERT_NE(unshare, nullptr);
  EXPECT_TRUE(unshare->isVisible());
  // The unshare window's title quotes only the last component of the folder path.
  EXPECT_EQ(unshare->windowTitle(), QStringLiteral("Unshare \"Old Photos\""));
  shell.OpenShellWindow({ShellCommand::kUnFolderShare, "/home/ann/Old Photos"});
  EXPECT_EQ(shell.unshareWindow(), unshare.data());
  // The windows are independent of each other and of the contacts window.
  EXPECT_NE(shell.shareOptionWindow(), nullptr);
  unshare->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(unshare, nullptr);
  shell.shareOptionWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell.shareOptionWindow(), nullptr);
}

TEST_F(TrayShellTest, ServiceStateShowsTheAccountsFiguresFromTheClient) {
  std::thread engine;
  TrayCommands commands;
  commands.status = [&engine](app::Done<app::ClientStatus> done) {
    app::ClientStatus status;
    status.account_name = "ann@example.com";
    status.space = {"2", 1'900'000'000, 1'000'000'000, "2024-03-05 10:20:30"};
    // As the API does: the status arrives on one of the engine's threads.
    engine = std::thread([done, status] { done(status); });
  };
  shell.SetCommands(commands);
  Show(app::PhaseChanged{app::Phase::kRunning, {}});
  Item("mniServiceState")->trigger();
  engine.join();
  QCoreApplication::processEvents();
  ASSERT_NE(shell.centre(), nullptr);
  auto* total = shell.centre()->findChild<QLabel*>(QStringLiteral("lblTotal"));
  ASSERT_NE(total, nullptr);
  // The quota "2" is taken as 2 GiB = 2147483648 bytes, and 1900000000 used bytes is 1.77 GiB.
  // 1900000000 / 2147483648 = 88.48%.
  EXPECT_EQ(total->text().toStdString(), "1.77 GB of 2 GB in use( 88.48% of 2 GB used )");
  // The account name from the status is shown as the page's title label.
  EXPECT_EQ(shell.centre()->findChild<QLabel*>(QStringLiteral("lblTile"))->text(), QStringLiteral("ann@example.com"));
}

TEST_F(TrayShellTest, CompletionBalloonHasItsTitleAndText) {
  app::CompletionSummary done;
  done.files_downloaded = 2;
  done.files_changed = 3;
  // The balloon is shown only when announce is set on the summary.
  done.announce = true;
  Show(done);
  EXPECT_TRUE(shell.balloon().shown);
  EXPECT_EQ(shell.balloon().title, QStringLiteral("Vanehold message"));
  EXPECT_EQ(shell.balloon().text, QStringLiteral("2 files downloaded.\n3 files changed."));
  // A CompletionExpired event hides the balloon the summary showed.
  Show(app::CompletionExpired{});
  EXPECT_FALSE(shell.balloon().shown);
}

TEST_F(TrayShellTest, BrowseHelpAndSupportOpenTheirLinks) {
  LinkCatcher links;
  // While these handlers are set, QDesktopServices::openUrl passes https and mailto URLs to the
  // catcher's Open slot instead of the desktop.
  for (const char* scheme : {"https", "mailto"}) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "Open");
  std::vector<std::thread> engine;
  TrayCommands commands;
  // As the API does: the links arrive on one of the engine's threads.
  commands.site_link = [&engine](app::Done<std::string> done) {
    // The threads are joined after each trigger, before the GUI events are handled, so every link
    // reaches the GUI thread before the next item is tried.
    engine.emplace_back([done] { done("https://127.0.0.1:47080/login?u=ann"); });
  };
  commands.help_link = [&engine](app::Done<std::string> done) {
    engine.emplace_back([done] { done("https://127.0.0.1:47080/register/help.php"); });
  };
  shell.SetCommands(commands);
  Show(app::PhaseChanged{app::Phase::kRunning, {}});
  // Browse and Help ask their commands for a link. Support is given no command and opens a mailto
  // link of its own, third in the list.
  for (const char* item : {"mniBrowseOnVanehold", "mniHelp", "mniSupport"}) {
    Item(item)->trigger();
    for (std::thread& thread : engine) thread.join();
    engine.clear();
    QCoreApplication::processEvents();
  }
  // The handlers are removed before the comparison, so a failed expectation leaves no handler
  // pointing at the catcher, which goes out of scope.
  for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  EXPECT_EQ(links.opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://127.0.0.1:47080/login?u=ann")),
                                             QUrl(QStringLiteral("https://127.0.0.1:47080/register/help.php")),
                                             QUrl(QStringLiteral("mailto:support@vanehold.example"))}));
}

TEST_F(TrayShellTest, CallsFromAnotherThreadAreAppliedOnTheGuiThread) {
  std::vector<QThread*> applied_on;
  // The applied signal is emitted once for each call the shell carries out. Recording the current
  // thread proves where each call ran.
  QObject::connect(&shell, &TrayShell::applied, [&applied_on] { applied_on.push_back(QThread::currentThread()); });
  std::thread engine([this] {
    shell.SetTrayHint("Vanehold 1.0.2.1\nUser:ann\nRemain upload tasks: 4");
    shell.SetMenuEnabled(presentation::MenuItem::RecycleBin, true);
    shell.SetTrayIcon(TrayIcon::Frame2);
  });
  engine.join();
  // Handed over, not yet applied: the calling thread never waited for the GUI.
  EXPECT_TRUE(applied_on.empty());
  EXPECT_TRUE(shell.tray().toolTip().isEmpty());
  QCoreApplication::processEvents();
  // Three calls, three applications, each on the application's main thread, in the order they were
  // made.
  EXPECT_EQ(applied_on, std::vector<QThread*>(3, QApplication::instance()->thread()));
  EXPECT_EQ(shell.tray().toolTip(), QStringLiteral("Vanehold 1.0.2.1\nUser:ann\nRemain upload tasks: 4"));
  EXPECT_TRUE(Item("mniRecycleBin")->isEnabled());
  EXPECT_EQ(shell.picture(), TrayIcon::Frame2);
}

TEST_F(TrayShellTest, WithoutASystemTrayTheClientSaysSoOnceAndRuns) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // the offscreen platform has none
  // Showing in the tray is expected to fail quietly here. The tray icon stays hidden and one box
  // named noTrayMessage explains why.
  shell.ShowInTray();
  QCoreApplication::processEvents();
  EXPECT_FALSE(shell.tray().isVisible());
  const auto told = MessageBoxes(QStringLiteral("noTrayMessage"));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0]->text().contains(QStringLiteral("no system tray")));
}

TEST_F(TrayShellTest, MessagesOfTheEngineAreShownWithTheirCaption) {
  // The topic picks the caption: kAddFolder yields "Vanehold - Add folder". This notice is shown
  // as a warning.
  Show(app::Notice{app::NoticeId::kFolderHeld, {}, app::NoticeTopic::kAddFolder});
  const auto shown = MessageBoxes(QStringLiteral("messageBox"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->windowTitle(), QStringLiteral("Vanehold - Add folder"));
  EXPECT_EQ(shown[0]->text(), QStringLiteral("The folder has been synchronized."));
  EXPECT_EQ(shown[0]->icon(), QMessageBox::Warning);
}

}  // namespace
}  // namespace vh::ui


namespace vh::ui {
namespace {

TEST_F(TrayShellTest, ARefusedAccountOpensOneWizardOnItsLoginPageAndTheWizardAnswers) {
  std::vector<bool> answers;
  // From an engine thread, as the controller asks.
  std::thread([&] { presenter.OnEvent(app::Question{3, app::QuestionKind::kSignInAgain, {"ann@example.com"}}); })
      .join();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  WelcomeWizard* wizard = shell.wizard();
  ASSERT_NE(wizard, nullptr);
  EXPECT_TRUE(wizard->isVisible());
  // A sign-in-again question opens the wizard on its login page, with the email address from the
  // question filled in.
  EXPECT_EQ(wizard->state(), presentation::woLogin);
  EXPECT_EQ(wizard->pages().login_email->text(), QStringLiteral("ann@example.com"));

  // Asked again while it is open: still the one wizard.
  shell.OpenWizard(presentation::woWelcome, {}, [&answers](bool yes) { answers.push_back(yes); });
  EXPECT_EQ(shell.wizard(), wizard);
  EXPECT_EQ(wizard->state(), presentation::woLogin);
  delete wizard;

  // A wizard's hand-over answers yes, giving up answers no.
  for (bool connected : {true, false}) {
    shell.OpenWizard(presentation::woWelcome, {}, [&answers](bool yes) { answers.push_back(yes); });
    ASSERT_NE(shell.wizard(), nullptr);
    if (connected)
      Q_EMIT shell.wizard()->userConnected();
    else
      Q_EMIT shell.wizard()->userExits();
    delete shell.wizard();
  }
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace vh::ui
