/*
 * Drives the tray shell from two real sources: a controller whose timers run on a manual clock,
 * and a running engine host. The controller's events reach the shell through a presenter
 * subscribed to them. Each step is followed by a round of GUI event handling, because the shell
 * applies what it is told only then. The exit tests start the engine in their fixture and end its
 * run through the tray's Exit item, so `Wait` returns.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "app/client_api.h"
#include "app/engine_host.h"
#include "app/messages.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/tray_shell_fixture.h"
#include "ui/exit_dialog.h"

namespace vh::ui {
namespace {

// The tray shell on the events of a controller driven on a manual clock.
class TrayOnControllerTest : public app::ControllerTest {
 protected:
  TrayOnControllerTest() {
    // Every event the controller publishes goes through the same presenter and shell the test
    // inspects, so the balloon and the centre show what the controller really emits.
    events.Subscribe([this](const app::ClientEvent& e) { presenter.OnEvent(e); });
  }
  void Advance(std::chrono::milliseconds by) {
    // Moving the manual clock fires the controller's timers. The events handling that follows lets
    // the shell apply what those timers told the presenter.
    loop.Advance(by);
    QCoreApplication::processEvents();
  }

  TrayShell shell;
  presentation::TrayPresenter presenter{shell, {}};
};

TEST_F(TrayOnControllerTest, CompletionBalloonIsHiddenAfterItsThirdTick) {
  app::Controller& c = Make();
  // With inform set, 3 files changed and 2 downloaded, one monitor tick publishes the completion
  // summary. The balloon lists downloads before changes.
  c.FormCreate();
  c.flags.inform = true;
  c.nUploadFileCount = 3;
  c.nDownloadFileCount = 2;
  c.TaskMonitorTimer();
  QCoreApplication::processEvents();
  ASSERT_TRUE(shell.balloon().shown);
  EXPECT_EQ(shell.balloon().title, QStringLiteral("Vanehold message"));
  EXPECT_EQ(shell.balloon().text, QStringLiteral("2 files downloaded.\n3 files changed."));
  // At 2000 ms the balloon still shows; by 3000 ms in all it is hidden, so it lives for three
  // one-second ticks.
  Advance(std::chrono::milliseconds(2000));
  EXPECT_TRUE(shell.balloon().shown);
  Advance(std::chrono::milliseconds(1000));
  EXPECT_FALSE(shell.balloon().shown);
}

TEST_F(TrayOnControllerTest, ServiceStateShowsTheFiguresTheClientHolds) {
  app::Controller& c = Make();
  c.FormCreate();
  c.account.quota_gib = "2";
  // The quota is 2 GiB = 2147483648 bytes, and 104857600 bytes is 100 MiB, so 2042626048 bytes are
  // used. That is 1.90 GiB and 95.12% of the quota, which the label below expects.
  c.account.used_bytes = 2147483648 - 104857600;  // 100 MB left
  app::ClientApi api(c);
  TrayCommands commands;
  commands.status = [&api](app::Done<app::ClientStatus> done) { api.Status(std::move(done)); };
  shell.SetCommands(commands);
  presenter.OnEvent(app::PhaseChanged{app::Phase::kRunning, {}});
  QCoreApplication::processEvents();
  shell.OpenCentre(CentrePage::About);
  ASSERT_NE(shell.centre(), nullptr);
  auto* total = shell.centre()->PageWidget()->findChild<QLabel*>(QStringLiteral("lblTotal"));
  ASSERT_NE(total, nullptr);
  // The status comes from one of the engine's threads.
  for (int i = 0; i < 2000 && !total->text().contains(QStringLiteral("1.9 GB")); ++i) {
    // Polls for up to 2000 rounds with a 5 ms pause, about ten seconds, because the status is
    // handed back to the GUI thread only through its events.
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  EXPECT_EQ(total->text().toStdString(), "1.9 GB of 2 GB in use( 95.12% of 2 GB used )");
  // Less than 5% of the quota is free here, and the low-space warning is expected to be visible.
  EXPECT_FALSE(shell.centre()->findChild<QLabel*>(QStringLiteral("lblLowSpace"))->isHidden());
}

// The tray on a running engine, its exit command ending the engine's run as a signal does.
class ExitDialogTest : public TrayShellTest {
 protected:
  ExitDialogTest()
      : host(app::EngineHost::Setup{dir.Path(), dir.PathOf("busy"), "VHFolder.ico", &notifier,
                                    [] { return std::string(app::kTestMachineKey); }}) {
    // Create must come before Start. The engine runs from here until the exit command calls
    // Shutdown.
    host.Create();
    host.Start();
    TrayCommands commands;
    // Counts the exits so the tests can tell whether choosing Yes really reached the command.
    // Shutdown(0) is what `Wait` later reports.
    commands.exit = [this] {
      ++exits;
      host.Shutdown(0);
    };
    shell.SetCommands(commands);
  }

  ExitDialog* ChooseExit() {
    // Triggering the menu item should leave exactly one visible box named frmExit. It returns null
    // instead of indexing an empty list, and the cast relies on that box being the exit dialog.
    Item("mniExitVaneHold")->trigger();
    const auto shown = MessageBoxes(QStringLiteral("frmExit"));
    EXPECT_EQ(shown.size(), 1u);
    return shown.empty() ? nullptr : static_cast<ExitDialog*>(shown[0]);
  }

  test::TempDir dir;
  platform::NoopShellNotifier notifier;
  app::EngineHost host;
  int exits = 0;
};

TEST_F(ExitDialogTest, AsksWithItsTextsAndNoAsTheDefault) {
  ExitDialog* dialog = ChooseExit();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vanehold"));
  EXPECT_EQ(dialog->text(),
            QStringLiteral("Your files are still being synced.Are you sure you want to stop running Vanehold?"));
  EXPECT_EQ(dialog->informativeText(),
            QStringLiteral("Synchronization will automatically resume when you connect the next time."));
  EXPECT_EQ(dialog->yes()->objectName(), QStringLiteral("btnYes"));
  EXPECT_EQ(dialog->no()->objectName(), QStringLiteral("btnNo"));
  // No is the default button, so pressing Enter keeps the client running.
  EXPECT_EQ(static_cast<QAbstractButton*>(dialog->defaultButton()), dialog->no());
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
  // Chosen again while it is open: the same dialog, not a second one.
  EXPECT_EQ(ChooseExit(), dialog);
}

TEST_F(ExitDialogTest, NoKeepsTheClientRunningAndYesEndsIt) {
  ExitDialog* dialog = ChooseExit();
  ASSERT_NE(dialog, nullptr);
  dialog->no()->click();
  // After No, the dialog is gone and the exit command was never called.
  EXPECT_TRUE(MessageBoxes(QStringLiteral("frmExit")).empty());
  EXPECT_EQ(exits, 0);

  dialog = ChooseExit();  // asked every time Exit is chosen
  ASSERT_NE(dialog, nullptr);
  dialog->yes()->click();
  ASSERT_EQ(exits, 1);  // else the run would not end and Wait would not return
  // Yes called the exit command once. Shutdown(0) ends the run, so `Wait` returns with that code.
  EXPECT_EQ(host.Wait(), 0);  // the engine's run has ended
}

}  // namespace
}  // namespace vh::ui
