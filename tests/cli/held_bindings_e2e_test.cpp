// Bindings the service lists for this computer that this computer did not make: held, untouched,
// until the user accepts them; bindings made here (and those of an installation from before the
// record) sync at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "store/database.h"
#include "tests/support/process.h"
#include "tests/support/service_fixture.h"
#include "tests/support/sync_computer.h"
#include "tests/support/temp_dir.h"

namespace vh::cli {
namespace {

namespace fs = std::filesystem;
using Computer = test::SyncComputer;
using Tree = std::map<std::string, std::string>;

// Writes `content` to the file at `path` in the computer's home, making its folders.
void Put(const Computer& c, const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(c.home.PathOf(path)).parent_path());
  std::ofstream(c.home.PathOf(path), std::ios::binary) << content;
}

class HeldBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Account(desk, {"register", "--name", "Ana", "--pc-name", "DESK"});
    Account(laptop, {"signin", "--pc-name", "LAPTOP"});
  }
  void TearDown() override {
    if (desk.client) {
      desk.client->Signal(SIGTERM);
      desk.client->Wait();
    }
  }

  void Account(const Computer& c, std::vector<std::string> args) {
    args.insert(args.end(), {"--email", "ana@example.com", "--password-stdin", "--service-url", service.Url(),
                             "--s3-url", service.S3Url(), "--ca-file", service.CertPath()});
    auto p = c.Start(args, "pw1\n");
    ASSERT_EQ(p->Wait(), 0) << p->Stderr();
  }

  // Runs one command of the client to its end: the exit code, with its output in `out`.
  int Run(const Computer& c, const std::vector<std::string>& args, std::string& out) {
    auto p = c.Start(args);
    const int code = p->Wait();
    out = p->Stdout() + p->Stderr();
    return code;
  }
  void RunOk(const Computer& c, const std::vector<std::string>& args) {
    std::string out;
    ASSERT_EQ(Run(c, args, out), 0) << out << c.Log();
  }
  std::string List(const Computer& c) {
    std::string out;
    EXPECT_EQ(Run(c, {"folder", "list"}, out), 0) << out;
    return out;
  }

  // Another installation signed in as the desk computer binds the laptop's folder `name` at
  // `path` (in the desk's home) and leaves nothing there.
  void BindElsewhereAsDesk(const std::string& name, const std::string& path) {
    Computer other;
    Account(other, {"signin", "--pc-name", "DESK"});
    RunOk(other, {"folder", "bind", name, path, "--no-sync"});
    fs::remove_all(path);
  }

  bool ServiceHasFile(const std::string& name) {
    auto db = store::Database::Open(service.DataDir() + "/service.db", "");
    return db->Query("SELECT 1 FROM files WHERE file_name = ?", {name}).Count() > 0;
  }

  test::ServiceProcess service;
  Computer desk, laptop;
};

TEST_F(HeldBindingsTest, AReinstalledComputerLeavesItsOldBindingAloneUntilTheUserAcceptsIt) {
  const std::string projects = desk.home.PathOf("Projects");
  Put(desk, "Projects/plan.txt", "plan");
  RunOk(desk, {"folder", "add", projects});
  RunOk(laptop, {"folder", "bind", "Projects", laptop.home.PathOf("Projects")});

  // Reinstalled: a new data folder signed in as the same computer, which the service still
  // binds to Projects at its old place.
  for (const auto& entry : fs::directory_iterator(desk.data.Path())) fs::remove_all(entry.path());
  Account(desk, {"signin", "--pc-name", "DESK"});
  Put(desk, "Projects/local only.txt", "never sent until accepted");
  desk.client = desk.Start({"run", "--headless"});
  ASSERT_TRUE(test::WaitUntil([&] { return desk.Log().find("engine started") != std::string::npos; })) << desk.Log();

  // A change report names a new file of Projects, then one of the default folder.
  Put(laptop, "Projects/from laptop.txt", "from the laptop");
  RunOk(laptop, {"run", "--until-idle"});
  laptop.Write("marker.txt", "after the Projects file");
  RunOk(laptop, {"run", "--until-idle"});
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(desk.Path("marker.txt")); }, std::chrono::seconds(60)))
      << desk.Log();
  desk.client->Signal(SIGTERM);
  ASSERT_EQ(desk.client->Wait(), 0);
  desk.client.reset();

  EXPECT_EQ(test::SyncedTree(projects), (Tree{{"local only.txt", "never sent until accepted"}, {"plan.txt", "plan"}}));
  EXPECT_FALSE(ServiceHasFile("local only.txt"));
  const std::string accept = "vanehold folder accept Projects";
  EXPECT_NE(desk.Log().find("backup folder \"Projects\" is not synced: the service binds it to " + projects +
                            " on this computer, but this computer did not make that binding. It waits until you"
                            " accept it with: " + accept),
            std::string::npos)
      << desk.Log();
  std::string listed = List(desk);
  EXPECT_NE(listed.find("Projects\twaiting\t" + projects +
                        "\t(bound here by the service, not by this computer; to sync it: " + accept + ")\n"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("My Vanehold\there\t" + desk.Folder() + "\t(default)\n"), std::string::npos) << listed;

  std::string out;
  ASSERT_EQ(Run(desk, {"folder", "accept", "Projects"}, out), 0) << out << desk.Log();
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "Accepted \"Projects\" at " + projects + "\n");
  EXPECT_EQ(test::SyncedTree(projects), (Tree{{"from laptop.txt", "from the laptop"},
                                              {"local only.txt", "never sent until accepted"},
                                              {"plan.txt", "plan"}}));
  EXPECT_TRUE(ServiceHasFile("local only.txt"));
  EXPECT_NE(List(desk).find("Projects\there\t" + projects + "\n"), std::string::npos);
  EXPECT_EQ(Run(desk, {"folder", "accept", "Projects"}, out), 1);
  EXPECT_EQ(out, "\"Projects\" has no binding on this computer that waits for acceptance.\n");
}

TEST_F(HeldBindingsTest, FoldersMadeHereSyncAtOnceWhileABindingMadeByAnotherInstallationWaits) {
  Put(laptop, "Forged/sub/secret.txt", "laptop only");  // reconciliation makes sub-folders
  RunOk(laptop, {"folder", "add", laptop.home.PathOf("Forged")});
  const std::string forged = desk.home.PathOf("Forged");
  BindElsewhereAsDesk("Forged", forged);

  const std::string notes = desk.home.PathOf("Notes");
  Put(desk, "Notes/todo.txt", "todo");
  desk.Write("desk.txt", "in the default folder");
  RunOk(desk, {"folder", "add", notes});
  RunOk(laptop, {"folder", "bind", "Notes", laptop.home.PathOf("Notes")});

  EXPECT_EQ(test::SyncedTree(laptop.home.PathOf("Notes")), (Tree{{"todo.txt", "todo"}}));
  EXPECT_EQ(test::SyncedTree(laptop.Folder())["desk.txt"], "in the default folder");
  EXPECT_FALSE(fs::exists(forged));
  EXPECT_NE(List(desk).find("Forged\twaiting\t" + forged + "\t"), std::string::npos);
}

// An installation from before the record of this computer's own bindings: what it synchronised
// goes on syncing; a binding it had only listed waits.
TEST_F(HeldBindingsTest, AnUpgradedInstallationKeepsSyncingItsFolders) {
  const std::string notes = desk.home.PathOf("Notes");
  Put(desk, "Notes/todo.txt", "todo");
  RunOk(desk, {"folder", "add", notes});
  Put(laptop, "Forged/sub/secret.txt", "laptop only");  // reconciliation makes sub-folders
  RunOk(laptop, {"folder", "add", laptop.home.PathOf("Forged")});
  const std::string forged = desk.home.PathOf("Forged");
  BindElsewhereAsDesk("Forged", forged);
  ASSERT_NE(List(desk).find("Forged\twaiting"), std::string::npos);
  {
    // What the earlier version kept: the listed binding among the bound ones, and no record.
    auto db = store::Database::Open(desk.data.PathOf("Vanehold.db"), "");
    ASSERT_TRUE(db->Execute("insert into localwatcherfolderlist select * from heldbindings"));
    ASSERT_TRUE(db->Execute("drop table heldbindings"));
    ASSERT_TRUE(db->Execute("drop table localbindings"));
  }

  Put(desk, "Notes/later.txt", "written after the upgrade");
  desk.Write("later.txt", "in the default folder");
  RunOk(desk, {"run", "--until-idle"});
  RunOk(laptop, {"folder", "bind", "Notes", laptop.home.PathOf("Notes")});

  EXPECT_EQ(test::SyncedTree(laptop.home.PathOf("Notes")),
            (Tree{{"later.txt", "written after the upgrade"}, {"todo.txt", "todo"}}));
  EXPECT_EQ(test::SyncedTree(laptop.Folder())["later.txt"], "in the default folder");
  EXPECT_FALSE(fs::exists(forged));
  EXPECT_NE(desk.Log().find("backup folder \"Forged\" is not synced"), std::string::npos) << desk.Log();
}

}  // namespace
}  // namespace vh::cli
