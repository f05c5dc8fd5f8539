/*
 * Tests the change intake: each case lays out real files and folderlist rows through an
 * UploadWorld, reports watcher events through InsertDatabase, and then compares the tasks queued
 * on the world's engine. Reports and database rows use absolute paths, but Queued turns them back
 * into names relative to the backup folder. Queued reads the lists in a fixed order: uploads, file
 * deletes, folder deletes, folder creates, folder renames, then file renames. The expected vectors
 * therefore follow that order, not the order of the reports.
 */
#include "sync/change_intake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/sync/upload_fixture.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

using watch::TFileOperation;
using testing::UploadWorld;

// Change intake on a real database and real files; no request leaves it.
class ChangeIntakeTest : public ::testing::Test {
 protected:
  // The folder is bound to the id "ROOT" before world.Context() is read, so the context is taken
  // with that binding in place.
  ChangeIntakeTest() : world("https://127.0.0.1:1", "", "https://127.0.0.1:1") {
    world.BindFolder("ROOT");
    ctx = std::make_unique<WorkerContext>(world.Context());
  }

  std::string Path(const std::string& relative) const { return world.folder + "/" + relative; }
  // An empty second name stays empty rather than becoming Path(""), which would be the backup
  // folder followed by a bare "/".
  void Report(TFileOperation op, const std::string& a, const std::string& b = {}) {
    InsertDatabase(*ctx, op, Path(a), b.empty() ? std::string() : Path(b));
  }
  // Each call gets a fresh GUID as its id, so the same relative path can be made known more than
  // once.
  void KnowFolder(const std::string& relative, const char* act = "A") {
    KnowFolderAs(base::NewGuidText(), "ROOT", relative, act);
  }
  // Inserts one folderlist row with the name's last part, the full local path and the given Act.
  // The tests pass "D" for folders that were deleted and "A" otherwise.
  void KnowFolderAs(const std::string& id, const std::string& parent_id, const std::string& relative,
                    const char* act) {
    world.db->Execute("insert into folderlist(folderid,prefolderid,foldername,local_path,Act) values(?,?,?,?,?)",
                      {id, parent_id, base::NameOf(relative), Path(relative), std::string(act)});
  }

  // Every queued task as "<list> <names...>", paths relative to the backup folder.
  std::vector<std::string> Queued() {
    // The backup folder itself becomes ".", and any path below it loses the folder and its slash.
    // For example, folder + "/sub/deeper" becomes "sub/deeper".
    const auto rel = [this](const std::string& dir) {
      return dir == world.folder ? std::string(".") : dir.substr(world.folder.size() + 1);
    };
    std::vector<std::string> out;
    TaskEngine& e = world.engine;
    for (auto& s : e.UploadFileList.Collect([&](const auto& t) { return "upload " + rel(t.ParentDir) + " " + t.FileName; })) out.push_back(s);
    for (auto& s : e.DeleteFileList.Collect([&](const auto& t) { return "delete-file " + rel(t.ParentDir) + " " + t.FileName; })) out.push_back(s);
    for (auto& s : e.DeleteFolderList.Collect([&](const auto& t) { return "delete-folder " + rel(t.ParentDir) + " " + t.FolderName; })) out.push_back(s);
    for (auto& s : e.CreateFolderList.Collect([&](const auto& t) { return "create-folder " + rel(t.ParentDir) + " " + t.FolderName; })) out.push_back(s);
    for (auto& s : e.RenameFolderList.Collect([&](const auto& t) { return "rename-folder " + rel(t.ParentDir) + " " + t.OldFolderName + ">" + t.NewFolderName; })) out.push_back(s);
    for (auto& s : e.RenameFileList.Collect([&](const auto& t) { return "rename-file " + rel(t.ParentDir) + " " + t.OldFileName + ">" + t.NewFileName; })) out.push_back(s);
    return out;
  }

  UploadWorld world;
  std::unique_ptr<WorkerContext> ctx;
};

// Ignored names queue nothing, and an add followed by a modify still gives one upload. A folder
// reported modified and then added gives one create. A known folder reported as added is queued as
// a rename to its own name. A file gone before classification queues nothing. A removed known
// folder becomes delete-folder, while an unknown removed name becomes delete-file.
TEST_F(ChangeIntakeTest, AddedModifiedAndRemovedItemsQueueTheirTasks) {
  world.Write("doc.txt", "x");
  world.backup.MakeDir("Backup/new folder");
  world.backup.MakeDir("Backup/known");
  KnowFolder("known");
  KnowFolder("live gone");
  for (const char* name : {"desktop.ini", "Thumbs.db", "~lock.doc", "draft.TMP"}) {
    world.Write(name, "ignored");
    Report(TFileOperation::foAdded, name);
    Report(TFileOperation::foRemoved, name);
  }
  Report(TFileOperation::foAdded, "doc.txt");
  Report(TFileOperation::foModified, "doc.txt");  // still queued: one upload
  Report(TFileOperation::foModified, "new folder");
  Report(TFileOperation::foAdded, "new folder");
  Report(TFileOperation::foAdded, "known");
  Report(TFileOperation::foAdded, "vanished.txt");  // gone again before it was classified
  Report(TFileOperation::foRemoved, "live gone");
  Report(TFileOperation::foRemoved, "unknown");
  EXPECT_EQ(Queued(), (std::vector<std::string>{
                          "upload . doc.txt",
                          "delete-file . unknown",
                          "delete-folder . live gone",
                          "create-folder . new folder",
                          "rename-folder . known>known",
                      }));
}

// A folder made again where one was deleted is that folder, brought back by a rename to its own
// name, while it is a child of the folder now at its parent's path. Deleted with its parent, whose
// name a new folder took since, it is not: brought back, it would live on inside the deleted
// parent, where no other computer sees it.
TEST_F(ChangeIntakeTest, AFolderMadeAgainComesBackOnlyInsideTheParentItWasDeletedFrom) {
  // The path "draft" has two rows: a deleted OLDDRAFT and a live NEWDRAFT. Because report's parent
  // is OLDDRAFT, it is created afresh. The folder kept still belongs to OLD at "old", so it comes
  // back as a rename.
  world.backup.MakeDir("Backup/draft/report");
  world.backup.MakeDir("Backup/old/kept");
  KnowFolderAs("OLDDRAFT", "ROOT", "draft", "D");
  KnowFolderAs("REPORT", "OLDDRAFT", "draft/report", "D");
  KnowFolderAs("NEWDRAFT", "ROOT", "draft", "A");
  KnowFolderAs("OLD", "ROOT", "old", "D");
  KnowFolderAs("KEPT", "OLD", "old/kept", "D");
  Report(TFileOperation::foAdded, "draft/report");
  Report(TFileOperation::foAdded, "old/kept");
  EXPECT_EQ(Queued(), (std::vector<std::string>{
                          "create-folder draft report",
                          "rename-folder old kept>kept",
                      }));
}

TEST_F(ChangeIntakeTest, FileRenamesAreSentAndTheNewNameUploadedUnlessTheClientMadeThem) {
  world.Write("b.txt", "content");
  Report(TFileOperation::foRenamed, "a.txt", "b.txt");
  EXPECT_EQ(Queued(), (std::vector<std::string>{"upload . b.txt", "rename-file . a.txt>b.txt"}));

  // The lists are emptied so the second half checks only what its own report queues.
  world.engine.UploadFileList.Clear();
  world.engine.RenameFileList.Clear();
  // With a matching cannotrenamelist row, the same rename queues nothing, and the row is used up,
  // which the row count of 0 checks.
  world.db->Execute("insert into cannotrenamelist(old_localpath,new_localpath) values(?,?)",
                    {Path("a.txt"), Path("b.txt")});
  Report(TFileOperation::foRenamed, "a.txt", "b.txt");
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(world.Rows("select * from cannotrenamelist"), 0);
}

// Renamed twice before the first event was read: the first event's new name is gone already.
// The old name goes all the same; the second event then carries the file on to its last name.
TEST_F(ChangeIntakeTest, AnEntryRenamedOnBeforeItsEventIsReadLeavesItsOldNameGone) {
  world.Write("last.txt", "content");
  world.backup.MakeDir("Backup/folder 2");
  KnowFolder("folder");
  // second.txt is not on disk, so only the removal of first.txt is queued. Likewise "folder 1"
  // does not exist (only "folder 2" does), so the known folder is deleted.
  Report(TFileOperation::foRenamed, "first.txt", "second.txt");
  Report(TFileOperation::foRenamed, "folder", "folder 1");
  world.db->Execute("insert into cannotrenamelist(old_localpath,new_localpath) values(?,?)",
                    {Path("mine.txt"), Path("aside.txt")});
  // aside.txt does not exist either, yet the client's own rename still queues nothing and its row
  // is removed.
  Report(TFileOperation::foRenamed, "mine.txt", "aside.txt");  // the client's own
  EXPECT_EQ(Queued(), (std::vector<std::string>{"delete-file . first.txt", "delete-folder . folder"}));
  EXPECT_EQ(world.Rows("select * from cannotrenamelist"), 0);
}

TEST_F(ChangeIntakeTest, AFileMovedToAnotherFolderIsDeletedFromTheOldOneAndUploadedToTheNew) {
  world.backup.MakeDir("Backup/sub/deeper");
  world.Write("sub/a.txt", "a");
  world.Write("b.txt", "b");
  world.Write("sub/deeper/c.txt", "c");
  // Each move across folders becomes an upload under the new parent plus a delete under the old
  // one. No rename-file is queued, even when the name changes on the way.
  Report(TFileOperation::foRenamed, "a.txt", "sub/a.txt");      // into a folder
  Report(TFileOperation::foRenamed, "sub/b0.txt", "b.txt");     // out of one, renamed on the way
  Report(TFileOperation::foRenamed, "sub/c.txt", "sub/deeper/c.txt");
  EXPECT_EQ(Queued(), (std::vector<std::string>{
                          "upload sub a.txt",
                          "upload . b.txt",
                          "upload sub/deeper c.txt",
                          "delete-file . a.txt",
                          "delete-file sub b0.txt",
                          "delete-file sub c.txt",
                      }));
}

TEST_F(ChangeIntakeTest, RenamesThroughIgnoredNamesAreSavesAndRemovals) {
  world.Write("report.odt", "saved");
  world.backup.MakeDir("Backup/folder");
  KnowFolder("folder");
  // When the source name is ignored, the rename counts as a save of the destination. When the
  // destination name is ignored, it counts as a removal of the source. When both names are
  // ignored, nothing is queued.
  Report(TFileOperation::foRenamed, ".~lock.tmp", "report.odt");   // save through a temporary file
  Report(TFileOperation::foRenamed, "old.txt", "old.txt.tmp");     // moved aside
  Report(TFileOperation::foRenamed, "folder", "folder.tmp");
  Report(TFileOperation::foRenamed, "a.tmp", "b.tmp");
  EXPECT_EQ(Queued(), (std::vector<std::string>{"upload . report.odt", "delete-file . old.txt",
                                                "delete-folder . folder"}));
}

TEST_F(ChangeIntakeTest, AFolderMovedToAnotherParentIsDeletedAndCreatedWithItsContent) {
  world.backup.MakeDir("Backup/docs");
  world.backup.MakeDir("Backup/archive/2025/deep");
  world.Write("archive/2025/deep/a.txt", "a");
  world.Write("archive/2025/b.txt", "b");
  world.Write("archive/2025/~$b.txt", "ignored");
  // A move to another parent deletes the old folder and creates the new one, each subfolder and
  // every file except the ignored "~$b.txt". A rename within one parent stays a folder rename.
  Report(TFileOperation::foRenamed, "2025", "archive/2025");
  Report(TFileOperation::foRenamed, "docs old", "docs");
  auto queued = Queued();
  // The list is sorted so the check does not depend on the order in which the moved folder's
  // content is queued.
  std::sort(queued.begin(), queued.end());
  EXPECT_EQ(queued, (std::vector<std::string>{
                        "create-folder archive 2025",
                        "create-folder archive/2025 deep",
                        "delete-folder . 2025",
                        "rename-folder . docs old>docs",
                        "upload archive/2025 b.txt",
                        "upload archive/2025/deep a.txt",
                    }));
}

}  // namespace
}  // namespace vh::sync
