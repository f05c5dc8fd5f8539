/*
 * Runs "vanehold run --headless" on data folders in several states and checks the exit code the
 * command gives for each: 2 when no account is stored, 1 when the database cannot be read, 3 for a
 * second client on a folder that already has one, and 0 after SIGTERM.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/machine_identity.h"
#include "store/config.h"
#include "tests/cli/cli_fixture.h"

namespace vh::cli {
namespace {

class RunCommandTest : public CliTest {
 protected:
  std::unique_ptr<test::ChildProcess> Start(const std::string& app_dir) {
    return Vanehold(app_dir, {"run", "--headless"});
  }
};

TEST_F(RunCommandTest, EmptyDataFolderSaysNoAccountIsStored) {
  auto p = Start(AppDir());
  EXPECT_EQ(p->Wait(), 2);
  EXPECT_NE(p->Stderr().find("No account is stored"), std::string::npos) << p->Stderr();
  // Even a run that finds no account leaves both database files behind.
  EXPECT_TRUE(std::filesystem::exists(AppDir() + "/Vanehold.db"));
  EXPECT_TRUE(std::filesystem::exists(AppDir() + "/VhDBEx.db"));
}

TEST_F(RunCommandTest, UnreadableDatabaseIsReportedAndLeftUntouched) {
  std::filesystem::create_directories(AppDir());
  const std::string garbage(4096, 'x');
  {
    // 4096 bytes of 'x', which is not a database; the file must remain byte for byte.
    std::ofstream(AppDir() + "/Vanehold.db") << garbage;
  }
  auto p = Start(AppDir());
  EXPECT_EQ(p->Wait(), 1);
  EXPECT_NE(p->Stderr().find("Failed to open database \"" + AppDir() + "/Vanehold.db\" : "),
            std::string::npos)
      << p->Stderr();
  EXPECT_EQ(test::TempDir::ReadFile(AppDir() + "/Vanehold.db"), garbage);
}

TEST_F(RunCommandTest, RunsUntilTerminatedAndASecondClientLeavesAtOnceWritingNothing) {
  std::filesystem::create_directories(AppDir());
  ASSERT_TRUE(store::SaveCredentials(AppDir() + "/VHConfig.ini", "anna@example.com", "pw",
                                     "DESK", platform::MachineKey()));
  auto first = Start(AppDir());
  const std::string log = AppDir() + "/vanehold.log";
  // Waits until the first client has reached connecting, so it is running before the second one
  // starts.
  ASSERT_TRUE(test::WaitUntil([&] {
    return test::TempDir::ReadFile(log).find("Status:Connecting...") != std::string::npos;
  })) << first->Stderr();

  // The log's size before and after shows the second client wrote nothing to it.
  struct stat before {};
  ASSERT_EQ(stat(log.c_str(), &before), 0);
  auto second = Start(AppDir());
  EXPECT_EQ(second->Wait(), 3);
  EXPECT_EQ(second->Stdout(), "");
  EXPECT_EQ(second->Stderr(), "");
  struct stat after {};
  ASSERT_EQ(stat(log.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);

  // Another data folder is another client.
  auto other = Start(data.PathOf("other"));
  // The other folder has no stored account, so exit code 2 rather than 3.
  EXPECT_EQ(other->Wait(), 2);

  first->Signal(SIGTERM);
  EXPECT_EQ(first->Wait(), 0);
  // The password digest never reaches the log.
  EXPECT_EQ(test::TempDir::ReadFile(log).find("8fe4c11451281c094a6578e6ddbf5eed"), std::string::npos);
}

}  // namespace
}  // namespace vh::cli
