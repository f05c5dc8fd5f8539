#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "store/database.h"
#include "tests/support/process.h"
#include "tests/support/service_fixture.h"
#include "tests/support/sync_computer.h"

namespace vh::cli {
namespace {

namespace fs = std::filesystem;

// One computer whose client runs headless on the real stand-in, and the commands given to it
// from other processes while it runs.
class RunningClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto reg = a.Start({"register", "--name", "Ana", "--pc-name", "DESK", "--email", "ana@example.com",
                        "--password-stdin", "--service-url", service.Url(), "--s3-url", service.S3Url(),
                        "--ca-file", service.CertPath()},
                       "pw1\n");
    ASSERT_EQ(reg->Wait(), 0) << reg->Stderr();
  }
  void TearDown() override {
    if (a.client) {
      a.client->Signal(SIGTERM);
      EXPECT_EQ(a.client->Wait(), 0) << a.Log();
    }
  }

  void StartClient() {
    a.client = a.Start({"run", "--headless"});
    ASSERT_TRUE(test::WaitUntil([&] { return a.Log().find("engine started") != std::string::npos; })) << a.Log();
  }

  // Runs one command to its end: exit code, with standard output and error in `output`.
  int Command(std::vector<std::string> args, std::string& output) {
    auto p = a.Start(std::move(args));
    const int code = p->Wait();
    output = p->Stdout() + p->Stderr();
    return code;
  }

  // The files the service holds whose name is `name`.
  int FilesNamed(const std::string& name) {
    auto db = store::Database::Open(service.DataDir() + "/service.db", "");
    return db->Query("SELECT 1 FROM files WHERE file_name = ?", {name}).Count();
  }

  // The number after "uploads: " in a status report; -1 when there is none.
  static int Uploads(const std::string& status) {
    std::smatch m;
    return std::regex_search(status, m, std::regex(R"(\nuploads: (\d+) )")) ? std::stoi(m[1]) : -1;
  }

  std::string MakeFolder(const std::string& name, int files) {
    const std::string path = a.home.MakeDir(name);
    for (int i = 0; i < files; ++i) std::ofstream(path + "/file " + std::to_string(i) + ".txt") << name << i;
    return path;
  }

  test::ServiceProcess service;
  test::SyncComputer a;
};

TEST_F(RunningClientTest, FolderAddReachesTheRunningClientAndTheFolderSyncsWithoutARestart) {
  StartClient();
  const std::string path = MakeFolder("Projects", 3);
  std::string out;
  ASSERT_EQ(Command({"folder", "add", path}, out), 0) << out << a.Log();
  EXPECT_EQ(out, "Added \"Projects\" at " + path + "\n");

  EXPECT_TRUE(test::WaitUntil([&] { return FilesNamed("file 2.txt") == 1; })) << a.Log();
  ASSERT_EQ(Command({"folder", "list"}, out), 0) << out;
  EXPECT_NE(out.find("Projects\there\t" + path + "\n"), std::string::npos) << out;

  // It is watched as well: a file made afterwards follows.
  std::ofstream(path + "/later.txt") << "later";
  EXPECT_TRUE(test::WaitUntil([&] { return FilesNamed("later.txt") == 1; })) << a.Log();
  EXPECT_FALSE(a.client->ExitCodeIfEnded()) << "the client was restarted";

  // Refusals come back as the command's own.
  EXPECT_EQ(Command({"folder", "add", path}, out), 1);
  EXPECT_EQ(out, "The folder has been synchronized.\n");
  EXPECT_EQ(Command({"folder", "unbind", "Projects"}, out), 1);
  EXPECT_NE(out.find("stop backing up \"Projects\"? No files will be deleted.\nAnswered No"), std::string::npos) << out;
  ASSERT_EQ(Command({"folder", "unbind", "Projects", "--yes"}, out), 0) << out;
  ASSERT_EQ(Command({"folder", "list"}, out), 0);
  EXPECT_NE(out.find("Projects\telsewhere\t\n"), std::string::npos) << out;
}

TEST_F(RunningClientTest, StatusShowsTheUploadsOfABackupFallToNothing) {
  StartClient();
  std::string out;
  ASSERT_EQ(Command({"pause"}, out), 0) << out;
  EXPECT_EQ(out, "Paused: no new transfer or change starts until \"vanehold resume\".\n");
  constexpr int kFiles = 150;
  const std::string path = MakeFolder("Large", kFiles);
  ASSERT_EQ(Command({"folder", "add", path}, out), 0) << out;

  // Paused, the whole backup waits in the queue.
  ASSERT_TRUE(test::WaitUntil([&] {
    Command({"status"}, out);
    return Uploads(out) == kFiles;
  })) << out;
  EXPECT_NE(out.find("paused: yes\n"), std::string::npos) << out;
  EXPECT_NE(out.find("phase: running\n"), std::string::npos) << out;
  EXPECT_NE(out.find("folder: Large\there\t" + path + "\n"), std::string::npos) << out;

  ASSERT_EQ(Command({"resume"}, out), 0) << out;
  EXPECT_EQ(out, "Resumed.\n");
  std::vector<int> seen{kFiles};
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        EXPECT_EQ(Command({"status"}, out), 0) << out;
        seen.push_back(Uploads(out));
        return seen.back() == 0;
      },
      std::chrono::seconds(120)))
      << out;
  // Seen under way: counts between all and none. (A task between its queue and its worker is in
  // neither count for a moment, so the counts fall only on the whole.)
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int n) { return n > 0 && n < kFiles; }))
      << ::testing::PrintToString(seen);
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n >= 0 && n <= kFiles; }))
      << ::testing::PrintToString(seen);
  EXPECT_NE(out.find("paused: no\n"), std::string::npos) << out;
  EXPECT_TRUE(test::WaitUntil([&] { return FilesNamed("file 149.txt") == 1; })) << a.Log();
}

TEST_F(RunningClientTest, TheExtensionsCommandsReachTheRunningClient) {
  std::string out;
  EXPECT_EQ(Command({"status"}, out), 1);
  EXPECT_EQ(out, "No client runs on " + a.data.Path() + ".\n");
  EXPECT_EQ(Command({"send", "idFolderBrowse"}, out), 1);

  StartClient();
  struct Case {
    std::vector<std::string> args;
    std::string logged;
  } cases[] = {
      {{"send", "idFolderBrowse"}, "[ShellCommand] idFolderBrowse: opening the web site"},
      {{"send", "idFileShare"}, "[ShellCommand] idFileShare came without a path; ignored"},
      {{"send", "idFileShare", a.home.Path() + "/a.txt"}, "[ShellCommand] idFileShare: this client runs without windows; ignored"},
      {{"send", "idfriend"}, "[CommandSocket] ignored the request \"idfriend\""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Command(c.args, out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(test::WaitUntil([&] { return a.Log().find(c.logged) != std::string::npos; })) << c.logged << a.Log();
  }
  // A client without windows has no service centre to open.
  EXPECT_EQ(Command({"open", "About"}, out), 1);
  EXPECT_NE(out.find("runs without windows"), std::string::npos) << out;
}

TEST_F(RunningClientTest, VersionIsPrinted) {
  std::string out;
  EXPECT_EQ(Command({"--version"}, out), 0);
  EXPECT_EQ(out, "vanehold 1.0.2.1\n");
}

}  // namespace
}  // namespace vh::cli
