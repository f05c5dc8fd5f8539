#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "base/digest.h"
#include "store/database.h"
#include "tests/support/process.h"
#include "tests/support/service_fixture.h"
#include "tests/support/sync_computer.h"
#include "tests/support/temp_dir.h"
#include "watch/entry_kinds.h"

namespace vh::cli {
namespace {

namespace fs = std::filesystem;
// Generous: the sanitized build on two busy cores runs the thousand-file case several times slower.
constexpr auto kConvergeLimit = std::chrono::seconds(300);

using Computer = test::SyncComputer;
std::map<std::string, std::string> Tree(const std::string& root) { return test::SyncedTree(root); }

class LiveSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Account(a, {"register", "--name", "Ana", "--pc-name", "DESK"});
    Account(b, {"signin", "--pc-name", "LAPTOP"});
  }
  void TearDown() override {
    for (Computer* c : {&a, &b})
      if (c->client) {
        c->client->Signal(SIGTERM);
        c->client->Wait();
      }
  }

  void Account(Computer& c, std::vector<std::string> args) {
    args.insert(args.end(), {"--email", "ana@example.com", "--password-stdin", "--service-url", service.Url(),
                             "--s3-url", service.S3Url(), "--ca-file", service.CertPath()});
    auto p = c.Start(args, "pw1\n");
    ASSERT_EQ(p->Wait(), 0) << p->Stderr();
  }

  // Both clients run until the test ends; ready once each has completed its first sync.
  void StartBoth() {
    for (Computer* c : {&a, &b}) c->client = c->Start({"run", "--headless"});
    for (Computer* c : {&a, &b})
      ASSERT_TRUE(test::WaitUntil([&] { return c->Log().find("engine started") != std::string::npos; }))
          << c->Log();
  }

  // True once both folders hold the same tree and `expected` holds of it.
  template <typename Check>
  bool Converge(Check expected) {
    return test::WaitUntil(
        [&] {
          auto tree = Tree(a.Folder());
          return tree == Tree(b.Folder()) && expected(tree);
        },
        kConvergeLimit);
  }
  bool Converge() {
    return Converge([](const auto&) { return true; });
  }
  std::string Why() {
    std::string text;
    for (Computer* c : {&a, &b}) {
      text += c == &a ? "\nA:\n" : "\nB:\n";
      for (const auto& [name, bytes] : Tree(c->Folder())) text += "  " + name + " = " + bytes.substr(0, 40) + "\n";
      text += c->Log();
      // A client that ended on its own says why on its error output.
      if (c->client && c->client->ExitCodeIfEnded())
        text += "ended with " + std::to_string(*c->client->ExitCodeIfEnded()) + ":\n" + c->client->Stderr();
    }
    return text;
  }

  test::ServiceProcess service;
  Computer a, b;
};

TEST_F(LiveSyncTest, EveryKindOfChangeOnEitherComputerReachesTheOther) {
  StartBoth();
  struct Step {
    const char* what;
    bool on_a;
    std::function<void(const Computer&)> change;
    std::function<bool(std::map<std::string, std::string>&)> done;
  };
  const Step steps[] = {
      {"new file", true, [](const Computer& c) { c.Write("notes.txt", "first"); },
       [](auto& t) { return t["notes.txt"] == "first"; }},
      {"edited file", false, [](const Computer& c) { c.Write("notes.txt", "second, from B"); },
       [](auto& t) { return t["notes.txt"] == "second, from B"; }},
      {"renamed file", true, [](const Computer& c) { fs::rename(c.Path("notes.txt"), c.Path("renamed.txt")); },
       [](auto& t) { return t.count("notes.txt") == 0 && t["renamed.txt"] == "second, from B"; }},
      {"new folder with files", false,
       [](const Computer& c) {
         c.Write("project/plan.txt", "plan");
         c.Write("project/sub/deep.txt", "deep");
       },
       [](auto& t) { return t["project/sub/deep.txt"] == "deep" && t["project/plan.txt"] == "plan"; }},
      {"renamed folder", true, [](const Computer& c) { fs::rename(c.Path("project"), c.Path("project 2026")); },
       [](auto& t) { return t.count("project") == 0 && t["project 2026/sub/deep.txt"] == "deep"; }},
      {"folder moved inside", false,
       [](const Computer& c) {
         fs::create_directories(c.Path("archive"));
         fs::rename(c.Path("project 2026/sub"), c.Path("archive/sub"));
       },
       [](auto& t) { return t.count("project 2026/sub") == 0 && t["archive/sub/deep.txt"] == "deep"; }},
      {"save through a temporary file", true,
       [](const Computer& c) {
         c.Write(".renamed.txt.tmp", "saved by an editor");
         fs::rename(c.Path(".renamed.txt.tmp"), c.Path("renamed.txt"));
       },
       [](auto& t) { return t["renamed.txt"] == "saved by an editor"; }},
      {"deleted file", false, [](const Computer& c) { fs::remove(c.Path("renamed.txt")); },
       [](auto& t) { return t.count("renamed.txt") == 0; }},
      {"deleted folder", true, [](const Computer& c) { fs::remove_all(c.Path("archive")); },
       [](auto& t) { return t.count("archive") == 0 && t["project 2026/plan.txt"] == "plan"; }},
  };
  for (const Step& step : steps) {
    step.change(step.on_a ? a : b);
    ASSERT_TRUE(Converge(step.done)) << step.what << Why();
  }
}

TEST_F(LiveSyncTest, ConcurrentEditsAndADeletionAgainstAnEditLoseNothing) {
  a.Write("both.txt", "original");
  a.Write("doomed.txt", "original");
  StartBoth();
  ASSERT_TRUE(Converge([](auto& t) { return t["both.txt"] == "original" && t["doomed.txt"] == "original"; })) << Why();

  a.Write("both.txt", "A's edit");
  b.Write("both.txt", "B's edit");
  fs::remove(a.Path("doomed.txt"));
  b.Write("doomed.txt", "B's edit keeps it");
  ASSERT_TRUE(Converge([](auto& t) {
    int a_edit = 0, b_edit = 0;
    for (const auto& [name, bytes] : t) {
      a_edit += bytes == "A's edit";
      b_edit += bytes == "B's edit";
    }
    return a_edit == 1 && b_edit == 1 && t["doomed.txt"] == "B's edit keeps it";
  })) << Why();
}

// One computer frees a file's name and gives it to a folder while the other edits the file: a
// disk holds one of the two under the name, so one of them takes a conflict name everywhere.
TEST_F(LiveSyncTest, AFolderMovedOntoTheNameOfAFileEditedElsewhereKeepsBoth) {
  a.Write("plan", "original");
  a.Write("drafts/idea.txt", "idea");
  StartBoth();
  ASSERT_TRUE(Converge([](auto& t) { return t["plan"] == "original" && t["drafts/idea.txt"] == "idea"; })) << Why();

  fs::remove(a.Path("plan"));
  fs::rename(a.Path("drafts"), a.Path("plan"));
  b.Write("plan", "B's edit");
  ASSERT_TRUE(Converge([](auto& t) {
    int edits = 0, ideas = 0;
    for (const auto& [name, bytes] : t) {
      edits += bytes == "B's edit";
      ideas += name.ends_with("/idea.txt") && bytes == "idea";
    }
    return edits == 1 && ideas == 1 && t.count("drafts") == 0;
  })) << Why();
}

TEST_F(LiveSyncTest, AThousandFilesDroppedAtOnceAllArrive) {
  StartBoth();
  test::TempDir staging;
  fs::create_directories(staging.PathOf("drop"));
  for (int i = 0; i < 1000; ++i)
    std::ofstream(staging.PathOf("drop/file " + std::to_string(i) + ".txt")) << "content " << i;
  fs::rename(staging.PathOf("drop"), a.Path("drop"));
  ASSERT_TRUE(Converge([](auto& t) { return t.size() == 1001 && t["drop/file 999.txt"] == "content 999"; }))
      << Tree(b.Folder()).size() << Why();
}

TEST_F(LiveSyncTest, ChangesMadeWhileTheServiceIsAwayConvergeWhenItReturns) {
  StartBoth();
  a.Write("before.txt", "before");
  ASSERT_TRUE(Converge([](auto& t) { return t["before.txt"] == "before"; })) << Why();
  service.Stop();
  a.Write("during A.txt", "written on A while the service was away");
  b.Write("during B.txt", "written on B while the service was away");
  fs::remove(b.Path("before.txt"));
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the clients keep trying meanwhile
  service.Restart();
  ASSERT_TRUE(Converge([](auto& t) {
    return t.count("before.txt") == 0 && t["during A.txt"] == "written on A while the service was away" &&
           t["during B.txt"] == "written on B while the service was away";
  })) << Why();
}

TEST_F(LiveSyncTest, WhatIsDeletedWhileAClientIsStoppedGoesEverywhereUnlessEditedElsewhereMeanwhile) {
  a.Write("kept.txt", "kept");
  a.Write("gone.txt", "gone");
  a.Write("edited.txt", "first");
  a.Write("gone dir/inner.txt", "inner");
  StartBoth();
  ASSERT_TRUE(Converge([](auto& t) {
    return t["kept.txt"] == "kept" && t["gone.txt"] == "gone" && t["edited.txt"] == "first" &&
           t["gone dir/inner.txt"] == "inner";
  })) << Why();

  b.client->Signal(SIGTERM);
  b.client->Wait();
  a.Write("edited.txt", "A's edit");
  const auto service_db = store::Database::Open(service.DataDir() + "/service.db", "");
  ASSERT_TRUE(test::WaitUntil([&] {
    return service_db->Query("SELECT 1 FROM files WHERE file_name = 'edited.txt' AND content_id = ?",
                             {base::MD5Hex("A's edit")})
               .Count() > 0;
  })) << Why();
  fs::remove(b.Path("gone.txt"));
  fs::remove(b.Path("edited.txt"));
  fs::remove_all(b.Path("gone dir"));
  b.client = b.Start({"run", "--headless"});

  ASSERT_TRUE(Converge([](auto& t) {
    return t.count("gone.txt") == 0 && t.count("gone dir") == 0 && t["edited.txt"] == "A's edit" &&
           t["kept.txt"] == "kept";
  })) << Why();
}

}  // namespace
}  // namespace vh::cli
