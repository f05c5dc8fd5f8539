/*
 * Checks that changes made in one client's folder reach the other through the running service. The
 * first test walks a chain of changes, each building on the one before and alternating between the
 * computers. The others cover concurrent edits, an edit against a deletion, a folder taking an
 * edited file's name, a thousand files dropped at once, a service outage, and deletions made while
 * one client is stopped. Each change is made on disk, and Converge polls until the trees satisfy
 * the given predicate or the test fails with Why(). The tree maps relative paths to contents, and
 * folders appear as entries too, as the count checks on folder names show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "base/digest.h"
#include "store/database.h"
#include "tests/support/process.h"
#include "tests/support/service_fixture.h"
#include "tests/cli/two_computers_fixture.h"
#include "tests/support/temp_dir.h"
#include "watch/entry_kinds.h"

namespace vh::cli {
namespace {

namespace fs = std::filesystem;
using LiveSyncTest = TwoComputersTest;

// The steps run in order and each relies on the state the earlier ones left.
TEST_F(LiveSyncTest, EveryKindOfChangeOnEitherComputerReachesTheOther) {
  StartBoth();
  // on_a chooses the computer that makes the change; done is the predicate Converge polls.
  struct Step {
    const char* what;
    bool on_a;
    std::function<void(const Computer&)> change;
    std::function<bool(std::map<std::string, std::string>&)> done;
  };
  // For example, "renamed file" expects "second, from B" because B's edit came before it.
  const Step steps[] = {
      {"new file", true, [](const Computer& c) { c.Write("notes.txt", "first"); },
       [](auto& t) { return t["notes.txt"] == "first"; }},
      {"edited file", false, [](const Computer& c) { c.Write("notes.txt", "second, from B"); },
       [](auto& t) { return t["notes.txt"] == "second, from B"; }},
      {"renamed file", true, [](const Computer& c) { fs::rename(c.Path("notes.txt"), c.Path("renamed.txt")); },
       [](auto& t) { return t.count("notes.txt") == 0 && t["renamed.txt"] == "second, from B"; }},
      {"new folder with files", false,
       [](const Computer& c) {
         // Two levels are created at once; both files must arrive.
         c.Write("project/plan.txt", "plan");
         c.Write("project/sub/deep.txt", "deep");
       },
       [](auto& t) { return t["project/sub/deep.txt"] == "deep" && t["project/plan.txt"] == "plan"; }},
      {"renamed folder", true, [](const Computer& c) { fs::rename(c.Path("project"), c.Path("project 2026")); },
       [](auto& t) { return t.count("project") == 0 && t["project 2026/sub/deep.txt"] == "deep"; }},
      {"folder moved inside", false,
       [](const Computer& c) {
         // The parent must exist before rename can move sub into it.
         fs::create_directories(c.Path("archive"));
         fs::rename(c.Path("project 2026/sub"), c.Path("archive/sub"));
       },
       [](auto& t) { return t.count("project 2026/sub") == 0 && t["archive/sub/deep.txt"] == "deep"; }},
      {"save through a temporary file", true,
       [](const Computer& c) {
         // The content goes to a dot-named temporary file, which then replaces renamed.txt by
         // rename; only the final content is checked.
         c.Write(".renamed.txt.tmp", "saved by an editor");
         fs::rename(c.Path(".renamed.txt.tmp"), c.Path("renamed.txt"));
       },
       [](auto& t) { return t["renamed.txt"] == "saved by an editor"; }},
      {"deleted file", false, [](const Computer& c) { fs::remove(c.Path("renamed.txt")); },
       [](auto& t) { return t.count("renamed.txt") == 0; }},
      {"deleted folder", true, [](const Computer& c) { fs::remove_all(c.Path("archive")); },
       [](auto& t) { return t.count("archive") == 0 && t["project 2026/plan.txt"] == "plan"; }},
  };
  // The change is made on the computer the step names, and the step must converge before the next
  // one starts.
  for (const Step& step : steps) {
    step.change(step.on_a ? a : b);
    ASSERT_TRUE(Converge(step.done)) << step.what << Why();
  }
}

// The files are written before the clients start, so they are already there on the first scan.
TEST_F(LiveSyncTest, ConcurrentEditsAndADeletionAgainstAnEditLoseNothing) {
  a.Write("both.txt", "original");
  a.Write("doomed.txt", "original");
  StartBoth();
  ASSERT_TRUE(Converge([](auto& t) { return t["both.txt"] == "original" && t["doomed.txt"] == "original"; })) << Why();

  // Both edits are made before either can sync.
  a.Write("both.txt", "A's edit");
  b.Write("both.txt", "B's edit");
  // A deletes doomed.txt while B edits it; the edit must win.
  fs::remove(a.Path("doomed.txt"));
  b.Write("doomed.txt", "B's edit keeps it");
  // Each edit sits in exactly one file, so one of them lives on under another name, and doomed.txt
  // holds B's content.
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

  // The file's name is freed and taken by the folder before B's edit of the file can arrive.
  fs::remove(a.Path("plan"));
  fs::rename(a.Path("drafts"), a.Path("plan"));
  b.Write("plan", "B's edit");
  ASSERT_TRUE(Converge([](auto& t) {
    int edits = 0, ideas = 0;
    for (const auto& [name, bytes] : t) {
      edits += bytes == "B's edit";
      ideas += name.ends_with("/idea.txt") && bytes == "idea";
    }
    // One file with B's edit, one idea.txt in some folder, and no drafts folder left.
    return edits == 1 && ideas == 1 && t.count("drafts") == 0;
  })) << Why();
}

// The files are built in a staging folder and moved into A in one rename, so they all appear at
// once.
TEST_F(LiveSyncTest, AThousandFilesDroppedAtOnceAllArrive) {
  StartBoth();
  test::TempDir staging;
  fs::create_directories(staging.PathOf("drop"));
  for (int i = 0; i < 1000; ++i)
    std::ofstream(staging.PathOf("drop/file " + std::to_string(i) + ".txt")) << "content " << i;
  fs::rename(staging.PathOf("drop"), a.Path("drop"));
  // 1001 entries: the 1000 files plus the drop folder itself.
  ASSERT_TRUE(Converge([](auto& t) { return t.size() == 1001 && t["drop/file 999.txt"] == "content 999"; }))
      << Tree(b.Folder()).size() << Why();
}

TEST_F(LiveSyncTest, ChangesMadeWhileTheServiceIsAwayConvergeWhenItReturns) {
  StartBoth();
  a.Write("before.txt", "before");
  ASSERT_TRUE(Converge([](auto& t) { return t["before.txt"] == "before"; })) << Why();
  // The service stops while both clients keep running; changes on both sides pile up.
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

// B is stopped while A edits a file that B then deletes offline; the other deletions must spread
// but that one must not.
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

  // Terminate and wait so B's client has really ended before files change under it.
  b.client->Signal(SIGTERM);
  b.client->Wait();
  a.Write("edited.txt", "A's edit");
  const auto service_db = store::Database::Open(service.DataDir() + "/service.db", "");
  // Waits until the service records edited.txt with the MD5 of A's edit, so that edit is there
  // before B deletes the file.
  ASSERT_TRUE(test::WaitUntil([&] {
    return service_db->Query("SELECT 1 FROM files WHERE file_name = 'edited.txt' AND content_id = ?",
                             {base::MD5Hex("A's edit")})
               .Count() > 0;
  })) << Why();
  fs::remove(b.Path("gone.txt"));
  fs::remove(b.Path("edited.txt"));
  fs::remove_all(b.Path("gone dir"));
  // B restarts and must notice on its own the deletions made while it was down.
  b.client = b.Start({"run", "--headless"});

  ASSERT_TRUE(Converge([](auto& t) {
    return t.count("gone.txt") == 0 && t.count("gone dir") == 0 && t["edited.txt"] == "A's edit" &&
           t["kept.txt"] == "kept";
  })) << Why();
}

}  // namespace
}  // namespace vh::cli
