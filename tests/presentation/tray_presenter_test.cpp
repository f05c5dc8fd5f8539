/*
 * Tests how the tray presenter turns application events into hints, icons, menu states, sign-in
 * requests and messages on a recording shell.
 */
#include "presentation/tray_presenter.h"

#include <gtest/gtest.h>

#include "tests/support/recording_shell.h"

namespace vh::presentation {
namespace {

TEST(TrayPresenterTest, PhasesOfTheStartShowTheirHints) {
  test::RecordingShell shell;
  TrayPresenter presenter(shell, {});
  presenter.OnEvent(app::AccountChanged{"ann"});
  // The connecting hint leaves out the User line even with an account set. The reconciling phase
  // shows its own status text as given. Reaching the running phase shows the connected icon and
  // enables the folder menu item.
  const std::pair<app::PhaseChanged, std::string> steps[] = {
      {{app::Phase::kConnecting, ""}, "Vanehold 1.0.2.1\nStatus:Connecting..."},
      {{app::Phase::kIndexing, ""}, "Vanehold 1.0.2.1\nUser:ann\nStatus:Download remote file's indexes..."},
      {{app::Phase::kReconciling, "Status:Scan Local Files..."}, "Vanehold 1.0.2.1\nUser:ann\nStatus:Scan Local Files..."},
      {{app::Phase::kRunning, ""}, "Vanehold 1.0.2.1\nUser:ann\nStatus:Your backup is complete"},
  };
  for (const auto& [phase, hint] : steps) {
    presenter.OnEvent(phase);
    EXPECT_EQ(shell.LastHint(), hint);
  }
  EXPECT_EQ(shell.icons.back(), TrayIcon::Connected);
  EXPECT_TRUE(shell.menu[MenuItem::OpenVaneholdFolder]);

  // A proxy problem shows its reason after the fixed status text, again without the User line.
  presenter.OnEvent(app::ConnectionChanged{app::Connection::kProxyUnusable, "no server"});
  EXPECT_EQ(shell.LastHint(), "Vanehold 1.0.2.1\nStatus:Check the proxy in Option: no server");
}

TEST(TrayPresenterTest, ARefusedAccountIsAskedAboutAndTheAnswerGoesBackWithItsQuestion) {
  test::RecordingShell shell;
  std::vector<std::pair<std::uint64_t, bool>> answers;
  TrayPresenter presenter(shell, [&](std::uint64_t id, bool yes) { answers.emplace_back(id, yes); });
  presenter.OnEvent(app::Question{7, app::QuestionKind::kSignInAgain, {"ann@example.com"}});
  ASSERT_EQ(shell.sign_in_requests, std::vector<std::string>{"ann@example.com"});
  EXPECT_TRUE(answers.empty());  // the user has not answered yet
  // The answer callback must carry back the question's id, 7, together with the user's answer.
  shell.sign_in_answers[0](true);
  EXPECT_EQ(answers, (std::vector<std::pair<std::uint64_t, bool>>{{7, true}}));
}

TEST(TrayPresenterTest, NoticesAreShownAsMessages) {
  test::RecordingShell shell;
  TrayPresenter presenter(shell, {});
  // A notice becomes a message whose caption and text come from its wording.
  presenter.OnEvent(app::Notice{app::NoticeId::kFolderHeld, {}, app::NoticeTopic::kAddFolder});
  EXPECT_EQ(shell.messages, std::vector<std::string>{"Vanehold - Add folder|The folder has been synchronized."});
}

}  // namespace
}  // namespace vh::presentation
