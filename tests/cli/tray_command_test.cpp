#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "platform/machine_identity.h"
#include "store/config.h"
#include "tests/cli/cli_fixture.h"

namespace vh::cli {
namespace {

// `vanehold` with no command: the tray application.
class TrayCommandTest : public CliTest {
 protected:
  std::unique_ptr<test::ChildProcess> StartTray(const std::map<std::string, std::string>& display) {
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", runtime.Path()}, {"HOME", home.Path()},
                                           {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    for (const auto& [name, value] : display) env[name] = value;
    return std::make_unique<test::ChildProcess>(std::vector<std::string>{kProgram, "--app-dir", AppDir()}, env);
  }

  void StoreAccount() {
    std::filesystem::create_directories(AppDir());
    ASSERT_TRUE(store::SaveCredentials(AppDir() + "/VHConfig.ini", "anna@example.com", "pw", "DESK",
                                       platform::MachineKey()));
  }
};

TEST_F(TrayCommandTest, WithoutADisplayItSaysHowToRunHeadless) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> display;
  } cases[] = {
      {"none named", {}},
      {"named, but no X server there", {{"DISPLAY", ":97"}}},
  };
  for (const Case& c : cases) {
    auto tray = StartTray(c.display);
    EXPECT_EQ(tray->Wait(), 4) << c.what;
    EXPECT_NE(tray->Stderr().find("\"vanehold run --headless\""), std::string::npos) << c.what << ": " << tray->Stderr();
  }
}

TEST_F(TrayCommandTest, RunsTheClientBesideTheTrayUntilTerminated) {
  StoreAccount();
  // Qt's offscreen platform: a display without a system tray.
  const std::map<std::string, std::string> display{{"DISPLAY", ":97"}, {"QT_QPA_PLATFORM", "offscreen"}};
  auto tray = StartTray(display);
  const std::string log = AppDir() + "/vanehold.log";
  ASSERT_TRUE(test::WaitUntil([&] {
    return test::TempDir::ReadFile(log).find("This desktop has no system tray") != std::string::npos;
  })) << tray->Stderr();

  // The same client as "run --headless": one per data folder, and it answers the command line.
  EXPECT_EQ(StartTray(display)->Wait(), 3);
  auto status = Vanehold(AppDir(), {"status"});
  EXPECT_EQ(status->Wait(), 0) << status->Stderr();
  EXPECT_NE(status->Stdout().find("phase: "), std::string::npos) << status->Stdout();
  // Without a tray the service centre stays reachable through the command channel.
  auto open = Vanehold(AppDir(), {"open", "Option"});
  EXPECT_EQ(open->Wait(), 0) << open->Stderr();
  auto unknown = Vanehold(AppDir(), {"open", "option"});
  EXPECT_EQ(unknown->Wait(), 1);
  EXPECT_NE(unknown->Stderr().find("No page \"option\""), std::string::npos) << unknown->Stderr();

  tray->Signal(SIGTERM);
  EXPECT_EQ(tray->Wait(), 0) << tray->Stderr();
}

// Without an account the client waits in the tray for the first-run wizard, and a termination
// still ends it at once, although the wizard would ask before closing.
TEST_F(TrayCommandTest, WithoutAnAccountItOpensTheWizardAndStillEndsWhenTerminated) {
  auto tray = StartTray({{"DISPLAY", ":97"}, {"QT_QPA_PLATFORM", "offscreen"}});
  const std::string log = AppDir() + "/vanehold.log";
  ASSERT_TRUE(test::WaitUntil([&] {
    return test::TempDir::ReadFile(log).find("the first-run wizard opened on its welcome page") != std::string::npos;
  })) << tray->Stderr();
  tray->Signal(SIGTERM);
  ASSERT_TRUE(test::WaitUntil([&] { return tray->ExitCodeIfEnded().has_value(); }, std::chrono::seconds(20)))
      << "the client did not end";
  EXPECT_EQ(tray->ExitCodeIfEnded(), 0) << tray->Stderr();
}

}  // namespace
}  // namespace vh::cli
