#include "sync/folder_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "base/base64.h"
#include "base/digest.h"
#include "sync/change_intake.h"
#include "sync/change_queueing.h"
#include "sync/report_workers.h"
#include "sync/seen_up_to.h"
#include "sync/upload_worker.h"
#include "tests/sync/upload_fixture.h"
#include "base/paths.h"
#include "web/folder_calls.h"
#include "web/web_request.h"

namespace vh::sync::testing {
namespace {

using watch::TFileOperation;

constexpr const char* kCreateFolderPath = "/interface/win/createfolder_d.php";
constexpr const char* kDeleteFolderPath = "/interface/win/delfolder_d.php";

// Change intake and the folder workers on real folders, against the real stand-in service. The
// tasks are run one by one, in the order the dispatchers could run them.
class FolderWorkersTest : public RegisteredWorldTest {
 protected:
  void SetUp() override {
    RegisteredWorldTest::SetUp();
    ctx = std::make_unique<WorkerContext>(world->Context());
    ctx->stop = shutdown.get_token();
  }

  std::string Path(const std::string& relative) const { return world->folder + "/" + relative; }
  void Report(TFileOperation op, const std::string& a, const std::string& b = {}) {
    InsertDatabase(*ctx, op, Path(a), b.empty() ? std::string() : Path(b));
  }

  // Runs a worker to its end. One still waiting after a generous while waits for an id that
  // cannot come: it is stopped and counts as stuck.
  bool Ends(std::function<void()> worker) {
    auto done = std::async(std::launch::async, std::move(worker));
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
    shutdown.request_stop();
    done.wait();
    return false;
  }
  template <typename Task>
  static Task Take(TaskList<Task>& list) {
    std::optional<Task> task = list.TryTakeHead();
    EXPECT_TRUE(task.has_value());
    return task ? std::move(*task) : Task{};
  }
  bool CreateEnds() {
    return Ends([this, task = Take(world->engine.CreateFolderList)] { CreateFolderWorker(*ctx, task); });
  }
  // Runs every queued folder creation (those the workers queue as well).
  void CreateAllQueued() {
    while (world->engine.CreateFolderList.Count() > 0) ASSERT_TRUE(CreateEnds());
  }

  // The live folders of that name inside `parent_id` on the service.
  std::vector<std::string> ServiceFolders(const std::string& parent_id, const std::string& name) {
    std::vector<std::string> ids;
    for (auto rows = state->Query("SELECT folder_id FROM subfolders WHERE parent_id = ? AND "
                                  "folder_name = ? AND act = 'A'",
                                  {parent_id, name});
         !rows.Eof(); rows.Next())
      ids.push_back(rows.AsString("folder_id"));
    return ids;
  }
  std::string ServiceFileAct(const std::string& folder_id, const std::string& name) {
    return state->QueryText("SELECT act FROM files WHERE folder_id = ? AND file_name = ?",
                            {folder_id, name});
  }
  std::string IndexId(const std::string& relative) {
    return world->db->QueryText("select folderid from folderlist where local_path = ?", {Path(relative)});
  }

  std::stop_source shutdown;
  std::unique_ptr<WorkerContext> ctx;
};

TEST_F(FolderWorkersTest, AFolderRenamedBeforeItsCreationIsCreatedUnderItsNewNameWithItsContent) {
  world->backup.MakeDir("Backup/A/sub");
  Report(TFileOperation::foAdded, "A");
  Report(TFileOperation::foAdded, "A/sub");
  std::filesystem::rename(Path("A"), Path("B"));
  world->Write("B/x.txt", "x");
  Report(TFileOperation::foRenamed, "A", "B");
  Report(TFileOperation::foAdded, "B/x.txt");
  ASSERT_EQ(world->engine.RenameFolderList.Count(), 1);

  // The upload in B waits for B's id meanwhile.
  auto upload = std::async(std::launch::async, [this, task = Take(world->engine.UploadFileList)]() mutable {
    UploadFileWorker(*ctx, std::move(task));
  });
  ASSERT_TRUE(CreateEnds()) << "A is gone: its creation is dropped";
  ASSERT_TRUE(CreateEnds()) << "A/sub is gone with its parent";
  ASSERT_TRUE(Ends([this, task = Take(world->engine.RenameFolderList)] { RenameFolderWorker(*ctx, task); }))
      << "the rename of a folder the service never had";
  CreateAllQueued();
  ASSERT_EQ(upload.wait_for(std::chrono::seconds(20)), std::future_status::ready);

  const std::vector<std::string> b = ServiceFolders(world->folder_id, "B");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(ServiceFolders(b[0], "sub").size(), 1u);
  EXPECT_TRUE(ServiceFolders(world->folder_id, "A").empty());
  EXPECT_EQ(ServiceFileAct(b[0], "x.txt"), "A");
  EXPECT_EQ(IndexId("B"), b[0]);
  EXPECT_FALSE(IndexId("B/sub").empty());
  EXPECT_EQ(world->engine.UploadFileList.Count(), 0) << "x.txt was queued once";
}

// An upload that read its file at the old path while the folder was being renamed loses the file,
// and its follow-up cannot find it yet: the rename sends up what the service was not told of.
TEST_F(FolderWorkersTest, ARenamedFolderSendsUpTheFilesWhoseUploadItCutShort) {
  world->backup.MakeDir("Backup/draft");
  Report(TFileOperation::foAdded, "draft");
  CreateAllQueued();
  world->Write("draft/sent.txt", "sent");
  Report(TFileOperation::foAdded, "draft/sent.txt");
  {
    auto upload = Take(world->engine.UploadFileList);
    UploadFileWorker(*ctx, std::move(upload));
  }
  world->Write("draft/cut short.txt", "its upload failed when the folder moved");
  world->Write("draft/~$cut short.txt", "an editor's, never synchronised");
  std::filesystem::rename(Path("draft"), Path("final"));
  Report(TFileOperation::foRenamed, "draft", "final");

  ASSERT_TRUE(Ends([this, task = Take(world->engine.RenameFolderList)] { RenameFolderWorker(*ctx, task); }));

  EXPECT_EQ(world->engine.UploadFileList.Collect([this](const TUploadFileInfo& t) { return t.ParentDir + "/" + t.FileName; }),
            std::vector<std::string>{Path("final/cut short.txt")});
}

// Moved away (or deleted) here and its name given to another folder at once: the rename can reach
// the service before the deletion, which still holds the name. It waits for the name instead of
// merging its folder into the one that is about to go.
TEST_F(FolderWorkersTest, ARenameIntoTheNameOfAFolderLeavingHereWaitsForItsDeletion) {
  for (const char* name : {"old", "other"}) {
    world->backup.MakeDir(std::string("Backup/") + name);
    Report(TFileOperation::foAdded, name);
  }
  CreateAllQueued();
  const std::string leaving = IndexId("old"), renamed = IndexId("other");
  std::filesystem::remove_all(Path("old"));
  std::filesystem::rename(Path("other"), Path("old"));
  QueueDeleteFolder(*ctx, Path("old"));
  QueueRenameFolder(*ctx, Path("other"), Path("old"));

  auto rename = std::async(std::launch::async, [this, task = Take(world->engine.RenameFolderList)] {
    RenameFolderWorker(*ctx, task);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(Ends([this, task = Take(world->engine.DeleteFolderList)] { DeleteFolderWorker(*ctx, task); }));
  ASSERT_EQ(rename.wait_for(std::chrono::seconds(20)), std::future_status::ready);

  EXPECT_EQ(ServiceFolders(world->folder_id, "old"), std::vector<std::string>{renamed});
  EXPECT_EQ(state->QueryText("SELECT act FROM subfolders WHERE folder_id = ?", {leaving}), "D");
  EXPECT_EQ(world->engine.DeleteFolderList.Count(), 0);
  EXPECT_EQ(world->engine.CreateFolderList.Count(), 0);
}

// The time a folder deletion sends as "seen": the last change report's, or the second before a
// change told earlier that is still queued or being applied in the folder's subtree, or in a
// folder not known here yet. A change on its way to another folder does not hold it back: the
// deletion would then keep on the service, and bring back here, files this computer had and
// the user deleted.
TEST_F(FolderWorkersTest, WhatThisComputerHasSeenEndsAtItsOldestChangeNotYetAppliedInTheFolder) {
  for (const auto& [id, parent] : {std::pair<std::string, std::string>{"DOOMED", world->folder_id},
                                   {"BELOW", "DOOMED"}, {"ELSEWHERE", world->folder_id}})
    world->db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,pcid)"
                       " values(?,?,?,?,'','A',?)",
                       {world->userid, id, parent, id, world->pcid});
  const auto seen = [&] { return SeenUpTo(*ctx, "DOOMED"); };
  EXPECT_EQ(seen(), "") << "no report yet";
  world->db->Execute("insert into userlastupdate(userid, reporttime) values(?, '2026-05-05 10:00:00')",
                     {world->userid});
  EXPECT_EQ(seen(), "2026-05-05 10:00:00");

  TDownloadFileInfo elsewhere;
  elsewhere.folderid = "ELSEWHERE";
  elsewhere.lastmodifiedtime = "2026-05-05 06:00:00";
  world->engine.DownloadFileList.Append(elsewhere);
  {
    const ChangesInFlight::Claim applying{world->engine.ChangesBeingApplied, "2026-05-05 06:00:00", {"ELSEWHERE"}};
    EXPECT_EQ(seen(), "2026-05-05 10:00:00");
  }

  TDownloadFileInfo download;
  download.folderid = "BELOW";
  download.lastmodifiedtime = "2026-05-05 09:00:00";
  world->engine.DownloadFileList.Append(download);
  TReportFileInfo file_report;
  file_report.folderid = "DOOMED";
  file_report.lastmodifiedtime = "not a time";
  world->engine.ReportFileList.Append(file_report);
  EXPECT_EQ(seen(), "2026-05-05 08:59:59");
  {
    const ChangesInFlight::Claim applying{world->engine.ChangesBeingApplied, "2026-05-05 08:00:00", {"BELOW"}};
    EXPECT_EQ(seen(), "2026-05-05 07:59:59");
  }
  TReportFolderInfo moved_in;  // a folder moved into the subtree elsewhere
  moved_in.folderid = "ELSEWHERE";
  moved_in.prefolderid = "BELOW";
  moved_in.lastmodifiedtime = "2026-05-05 05:00:00";
  world->engine.ReportFolderList.Append(moved_in);
  EXPECT_EQ(seen(), "2026-05-05 04:59:59");
  TReportFileInfo unknown_folder;  // may lie in the subtree: its folder's report is on its way
  unknown_folder.folderid = "NEW";
  unknown_folder.lastmodifiedtime = "2026-05-05 00:00:00";
  world->engine.ReportFileList.Append(unknown_folder);
  EXPECT_EQ(seen(), "2026-05-04 23:59:59");
}

// A folder deleted here while another computer's change to a file in it had not reached this one:
// that file and the folder holding it stay on the service.
TEST_F(FolderWorkersTest, AFolderDeletedHereLeavesOnTheServiceWhatChangedElsewhereAfterThisComputerLastHeard) {
  world->backup.MakeDir("Backup/docs");
  Report(TFileOperation::foAdded, "docs");
  ASSERT_TRUE(CreateEnds());
  const std::string docs = IndexId("docs");
  StoreVersion("seen.txt", "seen", 0, docs);
  StoreVersion("unseen.txt", "unseen", 0, docs);
  // seen.txt was heard of long ago; unseen.txt came from another computer just now.
  ASSERT_TRUE(state->Execute("UPDATE files SET modified_at = '2000-01-01 00:00:00' WHERE file_name = 'seen.txt'"));
  ASSERT_TRUE(state->Execute("UPDATE files SET computer_id = computer_id + 1 WHERE file_name = 'unseen.txt'"));
  world->db->Execute("insert into userlastupdate(userid, reporttime) values(?, '2020-01-01 00:00:00')",
                     {world->userid});

  watch::OwnChanges own(std::chrono::minutes(5));
  ctx->own_changes = &own;

  std::filesystem::remove_all(Path("docs"));
  Report(TFileOperation::foRemoved, "docs");
  ASSERT_TRUE(Ends([this, task = Take(world->engine.DeleteFolderList)] { DeleteFolderWorker(*ctx, task); }));

  EXPECT_EQ(ServiceFileAct(docs, "seen.txt"), "D");
  EXPECT_EQ(ServiceFileAct(docs, "unseen.txt"), "A");
  EXPECT_EQ(ServiceFolders(world->folder_id, "docs"), std::vector<std::string>{docs});
  // Made again here, where unseen.txt then arrives; what the user moves in at once is theirs.
  EXPECT_TRUE(std::filesystem::is_directory(Path("docs")));
  EXPECT_TRUE(own.IsOwn(Path("docs")));
  EXPECT_FALSE(own.IsOwn(Path("docs/moved in.txt")));
  EXPECT_EQ(world->Rows("select 1 from folderlist where folderid = ? and act = 'A'", {docs}), 1);
}

// This computer deleted a folder while a file another computer had just put in it was arriving
// here. The service keeps that file, and here it stays indexed: deleted elsewhere a moment later,
// it is not sent up again as a file this computer never heard of, which brought it back.
TEST_F(FolderWorkersTest, AFileKeptOfADeletionThatArrivedHereStaysIndexedAndIsNotBroughtBack) {
  world->backup.MakeDir("Backup/docs");
  Report(TFileOperation::foAdded, "docs");
  ASSERT_TRUE(CreateEnds());
  const std::string docs = IndexId("docs");
  StoreVersion("unseen.txt", "unseen", 0, docs);
  ASSERT_TRUE(state->Execute("UPDATE files SET computer_id = computer_id + 1 WHERE file_name = 'unseen.txt'"));
  const std::string stored_at = state->QueryText("SELECT modified_at FROM files WHERE file_name = 'unseen.txt'");
  world->db->Execute("insert into userlastupdate(userid, reporttime) values(?, '2020-01-01 00:00:00')",
                     {world->userid});
  std::filesystem::remove_all(Path("docs"));
  Report(TFileOperation::foRemoved, "docs");
  // The other computer's file lands here, as a download records it, before the deletion is sent.
  world->Write("docs/unseen.txt", "unseen");
  world->db->Execute("insert into localsynchronize(userid, s3fileid, folderid, local_path, act, filename, version, "
                     "filesize, pcid, lastmodifiedtime) values(?, ?, ?, ?, 'A', 'unseen.txt', 1, 6, ?, ?)",
                     {world->userid, base::MD5Hex("unseen"), docs, Path("docs/unseen.txt"), ctx->pcid + 1, stored_at});
  ASSERT_TRUE(Ends([this, task = Take(world->engine.DeleteFolderList)] { DeleteFolderWorker(*ctx, task); }));
  EXPECT_EQ(ServiceFileAct(docs, "unseen.txt"), "A");
  EXPECT_EQ(world->Rows("select 1 from localsynchronize where folderid = ? and filename = 'unseen.txt'", {docs}), 1);

  // Deleted elsewhere now: the unchanged file here sends nothing that would restore it.
  ASSERT_TRUE(state->Execute("UPDATE files SET act = 'D' WHERE file_name = 'unseen.txt'"));
  ASSERT_TRUE(QueueUploadFile(*ctx, Path("docs/unseen.txt")));
  UploadFileWorker(*ctx, Take(world->engine.UploadFileList));
  EXPECT_EQ(ServiceFileAct(docs, "unseen.txt"), "D");
}

// The folder the service keeps of a deletion is made again here, but never through a link: with
// the folder above it replaced by a link to a folder outside the backup folder, nothing is made.
TEST_F(FolderWorkersTest, AFolderKeptOfADeletionIsNotMadeAgainThroughALink) {
  world->backup.MakeDir("Backup/top/docs");
  Report(TFileOperation::foAdded, "top");
  Report(TFileOperation::foAdded, "top/docs");
  CreateAllQueued();
  const std::string docs = IndexId("top/docs");
  ASSERT_FALSE(docs.empty());
  StoreVersion("unseen.txt", "unseen", 0, docs);
  ASSERT_TRUE(state->Execute("UPDATE files SET computer_id = computer_id + 1 WHERE file_name = 'unseen.txt'"));
  world->db->Execute("insert into userlastupdate(userid, reporttime) values(?, '2020-01-01 00:00:00')",
                     {world->userid});
  std::filesystem::remove_all(Path("top/docs"));
  Report(TFileOperation::foRemoved, "top/docs");
  const std::string outside = scratch.MakeDir("outside");
  std::filesystem::remove_all(Path("top"));
  std::filesystem::create_directory_symlink(outside, Path("top"));

  ASSERT_TRUE(Ends([this, task = Take(world->engine.DeleteFolderList)] { DeleteFolderWorker(*ctx, task); }));

  EXPECT_EQ(ServiceFileAct(docs, "unseen.txt"), "A");
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

TEST_F(FolderWorkersTest, AFolderMovedElsewhereBeforeItsCreationIsNotWaitedForByItsDeletion) {
  world->backup.MakeDir("Backup/docs");
  Report(TFileOperation::foAdded, "docs");
  ASSERT_TRUE(CreateEnds());
  world->backup.MakeDir("Backup/A");
  Report(TFileOperation::foAdded, "A");
  std::filesystem::rename(Path("A"), Path("docs/A"));
  Report(TFileOperation::foRenamed, "A", "docs/A");
  ASSERT_EQ(world->engine.DeleteFolderList.Count(), 1);

  ASSERT_TRUE(CreateEnds()) << "A is gone: its creation is dropped";
  ASSERT_TRUE(Ends([this, task = Take(world->engine.DeleteFolderList)] { DeleteFolderWorker(*ctx, task); }))
      << "the deletion of a folder the service never had";
  EXPECT_EQ(RequestsOf(kDeleteFolderPath), 0);
  CreateAllQueued();

  const std::vector<std::string> docs = ServiceFolders(world->folder_id, "docs");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(ServiceFolders(docs[0], "A").size(), 1u);
  EXPECT_TRUE(ServiceFolders(world->folder_id, "A").empty());
}

// Creations run one at a time. A folder whose parent's creation is queued behind it cannot wait
// in that one slot for the parent's id: it lets the parent go first.
TEST_F(FolderWorkersTest, AFolderQueuedBeforeItsParentLetsTheParentBeCreatedFirst) {
  world->backup.MakeDir("Backup/P/C");
  world->engine.QueueFolderCreation({base::NewGuidText(), "C", Path("P")});
  world->engine.QueueFolderCreation({base::NewGuidText(), "P", world->folder});

  CreateAllQueued();

  const std::vector<std::string> parent = ServiceFolders(world->folder_id, "P");
  ASSERT_EQ(parent.size(), 1u);
  EXPECT_EQ(ServiceFolders(parent[0], "C").size(), 1u);
  EXPECT_FALSE(IndexId("P/C").empty());
}

TEST_F(FolderWorkersTest, AFolderReportedTwiceIsCreatedOnce) {
  world->backup.MakeDir("Backup/N");
  Report(TFileOperation::foAdded, "N");  // the watcher's listing of a new directory
  Report(TFileOperation::foAdded, "N");  // and the kernel's event
  ASSERT_EQ(world->engine.CreateFolderList.Count(), 2);
  CreateAllQueued();

  EXPECT_EQ(RequestsOf(kCreateFolderPath), 1);
  const std::vector<std::string> n = ServiceFolders(world->folder_id, "N");
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(world->Rows("select * from folderlist where local_path = ?", {Path("N")}), 1);
  EXPECT_EQ(IndexId("N"), n[0]);
}

TEST_F(FolderWorkersTest, AFolderTheServiceHasAlreadyIsTakenOverInsteadOfMadeTwice) {
  // Made under the same name on another computer; its report has not reached this one yet.
  const std::string theirs = base::NewGuidText();
  const std::string user = std::to_string(world->userid), pc = std::to_string(world->pcid);
  ASSERT_TRUE(web::PostUntilDecided(world->web, kCreateFolderPath,
                                    {"userid=" + user, "folderid=" + theirs,
                                     "prefolderid=" + world->folder_id,
                                     "foldername=" + base::Base64Encode("N"), "pcid=" + pc},
                                    user + theirs + world->folder_id + pc, world->password_digest,
                                    std::chrono::milliseconds(20), {}));
  world->backup.MakeDir("Backup/N");
  Report(TFileOperation::foAdded, "N");
  CreateAllQueued();

  EXPECT_EQ(ServiceFolders(world->folder_id, "N"), std::vector<std::string>{theirs});
  EXPECT_EQ(IndexId("N"), theirs);
}

// A folder renamed here into a name another computer gave a folder meanwhile: the service keeps
// one folder of a name, so this one goes into that folder, its content with it.
// The other computer's folder of that name may already be known here: its report made the index
// row at the path the user's rename had just taken on disk.
class RenameIntoATakenNameTest : public FolderWorkersTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(TheirFolderReportedHereFirstOrNot, RenameIntoATakenNameTest, ::testing::Bool());

TEST_P(RenameIntoATakenNameTest, AFolderRenamedIntoANameTakenMeanwhileGoesIntoTheFolderOfThatName) {
  world->backup.MakeDir("Backup/mine");
  Report(TFileOperation::foAdded, "mine");
  ASSERT_TRUE(CreateEnds());
  const std::string mine = IndexId("mine");
  const std::string theirs = base::NewGuidText();
  ASSERT_TRUE(web::CreateFolder(ctx->ServiceCaller(), {theirs, world->folder_id, "taken"},
                                std::chrono::milliseconds(20))
                  .accepted);

  world->Write("mine/x.txt", "x");
  std::filesystem::rename(Path("mine"), Path("taken"));
  Report(TFileOperation::foRenamed, "mine", "taken");
  if (GetParam()) ReportFolderWorker(*ctx, {theirs, world->folder_id, "taken", "A", "2024-01-01 00:00:00", 9, 0, 0});
  ASSERT_TRUE(Ends([this, task = Take(world->engine.RenameFolderList)] { RenameFolderWorker(*ctx, task); }));
  ASSERT_TRUE(Ends([this, task = Take(world->engine.DeleteFolderList)] { DeleteFolderWorker(*ctx, task); }));
  CreateAllQueued();
  UploadFileWorker(*ctx, Take(world->engine.UploadFileList));

  EXPECT_EQ(ServiceFolders(world->folder_id, "taken"), std::vector<std::string>{theirs});
  EXPECT_TRUE(ServiceFolders(world->folder_id, "mine").empty());
  EXPECT_EQ(state->QueryText("SELECT act FROM subfolders WHERE folder_id = ?", {mine}), "D");
  EXPECT_EQ(IndexId("taken"), theirs);
  EXPECT_EQ(ServiceFileAct(theirs, "x.txt"), "A");
}

// Another computer renamed a folder to a name the user gave a new folder here meanwhile. The
// service keeps one folder of a name, so the two are one here too, whichever news comes first:
// the service's answer to the creation, or the report of the rename.
class RenamedElsewhereIntoANameMadeHereTest : public FolderWorkersTest,
                                              public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(ReportFirstOrNot, RenamedElsewhereIntoANameMadeHereTest, ::testing::Bool());

TEST_P(RenamedElsewhereIntoANameMadeHereTest, BothFoldersBecomeOneKeepingEveryFile) {
  const bool report_first = GetParam();
  world->backup.MakeDir("Backup/old/sub");
  Report(TFileOperation::foAdded, "old");
  Report(TFileOperation::foAdded, "old/sub");
  CreateAllQueued();
  const std::string old_id = IndexId("old"), sub_id = IndexId("old/sub");
  ASSERT_FALSE(sub_id.empty());
  world->Write("old/a.txt", "a");
  world->Write("old/clash.txt", "theirs");
  world->Write("old/sub/s.txt", "s");
  ASSERT_TRUE(web::RenameFolder(ctx->ServiceCaller(), {old_id, "new"}, std::chrono::milliseconds(20)).accepted);
  world->backup.MakeDir("Backup/new/sub");
  world->Write("new/b.txt", "b");
  world->Write("new/clash.txt", "mine");
  world->engine.UploadFileList.Clear();
  Report(TFileOperation::foAdded, "new");
  const TReportFolderInfo renamed{old_id, world->folder_id, "new", "A", "2024-01-01 00:00:00", 9, 0, 0};

  if (report_first) ReportFolderWorker(*ctx, renamed);
  CreateAllQueued();
  if (!report_first) ReportFolderWorker(*ctx, renamed);

  EXPECT_FALSE(std::filesystem::exists(Path("old")));
  for (const auto& [relative, content] : std::vector<std::pair<std::string, std::string>>{
           {"new/a.txt", "a"}, {"new/b.txt", "b"}, {"new/clash.txt", "mine"}, {"new/sub/s.txt", "s"}})
    EXPECT_EQ(test::TempDir::ReadFile(Path(relative)), content) << relative;
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(Path("new")))
    if (entry.path().filename().string().ends_with("_clash.txt")) aside.push_back(entry.path().string());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(test::TempDir::ReadFile(aside[0]), "theirs");
  const auto uploads =
      world->engine.UploadFileList.Collect([](const TUploadFileInfo& t) { return t.ParentDir + "/" + t.FileName; });
  EXPECT_EQ(std::count(uploads.begin(), uploads.end(), aside[0]), 1);
  EXPECT_EQ(IndexId("new"), old_id);
  EXPECT_EQ(IndexId("new/sub"), sub_id);
  EXPECT_EQ(ServiceFolders(world->folder_id, "new"), std::vector<std::string>{old_id});
}

}  // namespace
}  // namespace vh::sync::testing
