/*
 * Tests the folder subcommands against an account that SetUp registers on a test service with
 * object storage. Folder prefixes "folder", waits for the run and returns the exit code with
 * standard output and error joined. The first test walks add, list, unbind and remove through
 * their refusals and confirmations. The second shows a client already running on the same app
 * folder answering the commands.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace vh::cli {
namespace {

class FolderCommandsTest : public CliTest {
 protected:
  void SetUp() override {
    auto reg = Vanehold(AppDir(), {"register", "--email", "lee@example.com", "--name", "Lee",
                                   "--password-stdin", "--pc-name", "DESK", "--service-url",
                                   service.Url(), "--s3-url", service.S3Url(), "--ca-file",
                                   service.CertPath()},
                        "pw1\n");
    ASSERT_EQ(reg->Wait(), 0) << reg->Stderr();
  }

  // Runs one folder command to its end: exit code, then standard output and error.
  int Folder(std::vector<std::string> args, std::string& output) {
    // Callers pass only the subcommand and its flags.
    args.insert(args.begin(), "folder");
    auto p = Vanehold(AppDir(), args);
    const int code = p->Wait();
    // Standard output then standard error, so the exact comparisons below cover messages on either
    // stream.
    output = p->Stdout() + p->Stderr();
    return code;
  }

  test::ServiceProcess service;
};

TEST_F(FolderCommandsTest, AddListUnbindAndRemoveWithTheQuestionsAnswered) {
  const std::string path = home.MakeDir("Notes");
  std::string out;
  // The trailing slash is dropped: the reported path is the folder without it.
  ASSERT_EQ(Folder({"add", path + "/", "--no-sync"}, out), 0) << out;
  EXPECT_EQ(out, "Added \"Notes\" at " + path + "\n");
  ASSERT_EQ(Folder({"list"}, out), 0) << out;
  EXPECT_NE(out.find("Notes\there\t" + path + "\n"), std::string::npos) << out;
  // The listing also carries the account's default folder, marked "(default)".
  EXPECT_NE(out.find("My Vanehold\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\t(default)\n"), std::string::npos) << out;

  // A refusal of the registry is the user's message and a failing exit.
  EXPECT_EQ(Folder({"add", path, "--no-sync"}, out), 1);
  EXPECT_EQ(out, "The folder has been synchronized.\n");
  // Remove is refused while the folder is still bound here; it must be unbound first.
  EXPECT_EQ(Folder({"remove", "Notes", "--yes"}, out), 1);
  EXPECT_EQ(out, "Cannot permanently remove the activity sync folder.please stop backing up first.\n");
  EXPECT_EQ(Folder({"unbind", "Nothing"}, out), 1);
  EXPECT_EQ(out, "The account has no backup folder named \"Nothing\".\n");

  // Without --yes the question is answered No and nothing changes.
  EXPECT_EQ(Folder({"unbind", "Notes"}, out), 1);
  EXPECT_NE(out.find("stop backing up \"Notes\"? No files will be deleted.\nAnswered No"), std::string::npos) << out;
  ASSERT_EQ(Folder({"unbind", "Notes", "--yes"}, out), 0) << out;
  ASSERT_EQ(Folder({"list"}, out), 0);
  EXPECT_NE(out.find("Notes\telsewhere\t\n"), std::string::npos) << out;
  // Unbinding changes only the listing to "elsewhere"; the folder stays on disk.
  EXPECT_TRUE(std::filesystem::is_directory(path));

  ASSERT_EQ(Folder({"remove", "Notes", "--yes"}, out), 0) << out;
  EXPECT_EQ(out, "Removed \"Notes\" and its files from the service.\n");
  ASSERT_EQ(Folder({"list"}, out), 0);
  EXPECT_EQ(out.find("Notes"), std::string::npos) << out;
}

TEST_F(FolderCommandsTest, AClientRunningOnTheSameDataFolderAnswersThemItself) {
  auto running = Vanehold(AppDir(), {"run", "--headless"});
  ASSERT_TRUE(test::WaitUntil([&] {
    return test::TempDir::ReadFile(AppDir() + "/vanehold.log").find("engine started") != std::string::npos;
  }));
  std::string out;
  EXPECT_EQ(Folder({"list"}, out), 0) << out;
  // The expected text holds literal tab characters between the fields.
  EXPECT_NE(out.find("My Vanehold	here	"), std::string::npos) << out;
  EXPECT_EQ(Folder({"remove", "Nothing", "--yes"}, out), 1);
  EXPECT_EQ(out, "The account has no backup folder named \"Nothing\".\n");
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Wait(), 0);
}

}  // namespace
}  // namespace vh::cli
