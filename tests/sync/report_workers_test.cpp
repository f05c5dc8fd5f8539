#include "sync/report_workers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <shared_mutex>
#include <thread>

#include "base/digest.h"
#include "sync/download_target.h"
#include "sync/download_worker.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/sync_computer.h"
#include "tests/sync/upload_fixture.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

constexpr const char* kTime = "2024-03-04 05:06:07";
constexpr std::int64_t kOtherPc = 9;

bool IsDir(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
void WriteAt(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The workers on a real main database and real folders, the account registered on the stand-in.
class ReportWorkersTest : public testing::RegisteredWorldTest {
 protected:
  void SetUp() override {
    RegisteredWorldTest::SetUp();
    root = world->folder;
    ctx = std::make_unique<WorkerContext>(world->Context());
    ctx->own_changes = &own;
  }

  // A folder of the index, on disk too.
  std::string AddFolder(const std::string& id, const std::string& parent_id, const std::string& parent_path,
                        const std::string& name) {
    const std::string path = parent_path + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    world->db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,pcid)"
                       " values(?,?,?,?,?,'A',?)",
                       {world->userid, id, parent_id, name, path, world->pcid});
    return path;
  }
  // A file of the index whose recorded content is `indexed`, on disk holding `content`.
  std::string AddFile(const std::string& folder_id, const std::string& folder_path, const std::string& name,
                      const std::string& indexed, const std::string& content) {
    world->db->Execute("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,"
                       "filesize,pcid) values(?,?,?,'keep','A',?,1,5,?)",
                       {world->userid, base::MD5Text(indexed), folder_id, name, world->pcid});
    const std::string path = folder_path + "/" + name;
    WriteAt(path, content);
    return path;
  }
  TReportFileInfo FileReport(const std::string& folder_id, const std::string& name, const std::string& content,
                             const std::string& act) {
    return {base::MD5Text(content), folder_id, name, 2, act, 77, kTime, kOtherPc, 0, 0};
  }
  TReportFolderInfo FolderReport(const std::string& id, const std::string& parent, const std::string& name,
                                 const std::string& act = "A") {
    return {id, parent, name, act, kTime, kOtherPc, 0, 0};
  }
  std::string Text(const std::string& sql, const store::Params& params) { return world->db->QueryText(sql, params); }
  std::vector<TDownloadFileInfo> Downloads() {
    return world->engine.DownloadFileList.Collect([](const TDownloadFileInfo& t) { return t; });
  }

  std::string root;
  watch::OwnChanges own{std::chrono::minutes(5)};
  std::unique_ptr<WorkerContext> ctx;
};

TEST_F(ReportWorkersTest, ANewFolderIsCreatedThenItsFileQueuedForDownloadInside) {
  ReportFolderWorker(*ctx, FolderReport("F2", world->folder_id, "Fotos été"));
  const std::string folder = root + "/Fotos été";
  EXPECT_TRUE(IsDir(folder));
  EXPECT_TRUE(own.IsOwn(folder));
  EXPECT_FALSE(own.IsOwn(folder + "/moved in by the user.txt"));
  EXPECT_EQ(Text("select local_path from folderlist where folderid = 'F2'", {}), folder);
  EXPECT_EQ(Text("select prefolderid || act || pcid from folderlist where folderid = 'F2'", {}),
            world->folder_id + "A9");
  EXPECT_EQ(world->engine.nCreateFolderCount.load(), 1);

  ReportFileWorker(*ctx, FileReport("F2", "a.txt", "new content", "A"));
  const auto downloads = Downloads();
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].FullFilename, folder + "/a.txt");
  EXPECT_EQ(downloads[0].s3fileid, base::MD5Text("new content"));
  EXPECT_EQ(downloads[0].Userid, world->userid);
  EXPECT_EQ(downloads[0].pcid, kOtherPc);
  EXPECT_EQ(downloads[0].LocalFileMD5, "");
  EXPECT_TRUE(IsSafeDownloadTarget(*world->db, downloads[0]));
  EXPECT_EQ(world->total_use.load(), 77);
  // Indexed once the content is here, at its size on disk.
  EXPECT_EQ(world->Rows("select 1 from localsynchronize where folderid = 'F2'"), 0);
  StoreObject("new content");
  DownloadFileWorker(*ctx, downloads[0]);
  EXPECT_EQ(Text("select local_path || '|' || version || '|' || filesize from localsynchronize"
                 " where folderid = 'F2' and filename = 'a.txt'",
                 {}),
            folder + "/a.txt|2|11");
}

TEST_F(ReportWorkersTest, ARenamedOrMovedFolderMovesOnDiskAndThePathsBelowFollow) {
  struct Case {
    const char* what;
    bool moved;
  };
  for (const Case c : {Case{"renamed in place", false}, Case{"moved under another folder", true}}) {
    const std::string tag = c.moved ? "m" : "r";
    const std::string a = AddFolder("A" + tag, world->folder_id, root, "A" + tag);
    const std::string other = AddFolder("O" + tag, world->folder_id, root, "O" + tag);
    const std::string b = AddFolder("B" + tag, "A" + tag, a, "B");
    AddFolder("C" + tag, "B" + tag, b, "C");
    WriteAt(b + "/C/f.txt", "x");

    const std::string new_parent_id = c.moved ? "O" + tag : "A" + tag;
    const std::string new_parent = c.moved ? other : a;
    ReportFolderWorker(*ctx, FolderReport("B" + tag, new_parent_id, "B2"));

    const std::string moved = new_parent + "/B2";
    EXPECT_FALSE(Exists(b)) << c.what;
    EXPECT_EQ(vh::test::TempDir::ReadFile(moved + "/C/f.txt"), "x") << c.what;
    EXPECT_TRUE(own.IsOwn(b)) << c.what;
    EXPECT_TRUE(own.IsOwn(moved + "/C/f.txt")) << c.what;
    EXPECT_EQ(Text("select foldername || '|' || prefolderid || '|' || local_path from folderlist where folderid = ?",
                   {"B" + tag}),
              "B2|" + new_parent_id + "|" + moved)
        << c.what;
    EXPECT_EQ(Text("select local_path from folderlist where folderid = ?", {"C" + tag}), moved + "/C") << c.what;
  }
  EXPECT_EQ(world->engine.nRenameFolderCount.load(), 2);
}

// A row that waited for its parent, or came again, after a later change of the folder was
// applied: the folder keeps its later name.
// Two folders swapped names elsewhere ('naïve café' to 'plan 1', then 'plan' to 'naïve café'),
// and the reports come in the other order. The name is still held here by a folder the index
// knows, which is leaving it: the rename waits for that instead of merging the two folders.
TEST_F(ReportWorkersTest, AFolderRenamedIntoANameAnotherKnownFolderIsLeavingWaitsForIt) {
  const std::string plan = AddFolder("P", world->folder_id, root, "plan");
  const std::string cafe = AddFolder("N", world->folder_id, root, "naïve café");
  WriteAt(plan + "/from plan.txt", "p");
  WriteAt(cafe + "/from café.txt", "n");

  ReportFolderWorker(*ctx, FolderReport("P", world->folder_id, "naïve café"));
  std::optional<TReportFolderInfo> waiting = world->engine.ReportFolderList.TryTakeHead();
  ASSERT_TRUE(waiting.has_value());
  EXPECT_TRUE(Exists(plan + "/from plan.txt"));
  ReportFolderWorker(*ctx, FolderReport("N", world->folder_id, "plan 1"));
  ReportFolderWorker(*ctx, std::move(*waiting));

  EXPECT_EQ(vh::test::TempDir::ReadFile(cafe + "/from plan.txt"), "p");
  EXPECT_FALSE(Exists(cafe + "/from café.txt"));
  EXPECT_EQ(vh::test::TempDir::ReadFile(root + "/plan 1/from café.txt"), "n");
  EXPECT_FALSE(Exists(root + "/plan 1/from plan.txt"));
  EXPECT_EQ(Text("select local_path from folderlist where folderid = 'P'", {}), cafe);
  EXPECT_EQ(Text("select local_path from folderlist where folderid = 'N'", {}), root + "/plan 1");
}

TEST_F(ReportWorkersTest, AnOlderRowOfAFolderDoesNotUndoALaterOne) {
  AddFolder("F1", world->folder_id, root, "report");
  TReportFolderInfo later = FolderReport("F1", world->folder_id, "Ωμέγα");
  later.lastmodifiedtime = "2024-03-04 05:06:09";
  ReportFolderWorker(*ctx, later);
  ASSERT_TRUE(IsDir(root + "/Ωμέγα"));

  ReportFolderWorker(*ctx, FolderReport("F1", world->folder_id, "report"));  // stamped kTime, earlier

  EXPECT_TRUE(IsDir(root + "/Ωμέγα"));
  EXPECT_FALSE(Exists(root + "/report"));
  EXPECT_EQ(Text("select foldername from folderlist where folderid = ?", {"F1"}), "Ωμέγα");
}

// A creation or an upload of this computer under way below a folder renamed elsewhere read the
// old path and ends without a trace: what the index lacks below the new path goes up again.
TEST_F(ReportWorkersTest, AFolderRenamedElsewhereSendsUpWhatWasOnItsWayUpBelowIt) {
  const std::string old_path = AddFolder("A1", world->folder_id, root, "Дождь");
  AddFile("A1", old_path, "known.txt", "known", "known");
  ASSERT_EQ(mkdir((old_path + "/report").c_str(), 0755), 0);  // its creation under way
  WriteAt(old_path + "/report/plan.txt", "plan");

  ReportFolderWorker(*ctx, FolderReport("A1", world->folder_id, "Ωμέγα"));

  const std::string moved = root + "/Ωμέγα";
  EXPECT_EQ(world->engine.CreateFolderList.Collect([](const TCreateFolderInfo& t) { return t.ParentDir + "/" + t.FolderName; }),
            std::vector<std::string>{moved + "/report"});
  EXPECT_EQ(world->engine.UploadFileList.Collect([](const TUploadFileInfo& t) { return t.ParentDir + "/" + t.FileName; }),
            std::vector<std::string>{moved + "/report/plan.txt"});
}

// The index moves to the reported version only once its content is on disk: an edit made here
// before that is the user's, kept beside the version made elsewhere.
TEST_F(ReportWorkersTest, AChangedFileIsIndexedWhenItsDownloadLandsAndAnEditMadeMeanwhileIsKeptAside) {
  StoreObject("new");
  struct Case {
    const char* what;
    std::string edit_meanwhile;  // empty: none
  };
  for (const Case& c : {Case{"unchanged here", ""}, Case{"edited meanwhile", "edited here"}}) {
    world->engine.DownloadFileList.Clear();
    world->engine.UploadFileList.Clear();
    const std::string name = std::string(c.what) + ".txt";
    const std::string path = AddFile(world->folder_id, root, name, "old", "old");
    const std::string indexed_old = base::MD5Text("old") + "|A|1|keep|" + std::to_string(world->pcid);
    const std::string row_sql =
        "select s3fileid || '|' || act || '|' || version || '|' || local_path || '|' || pcid"
        " from localsynchronize where filename = ?";

    ReportFileWorker(*ctx, FileReport(world->folder_id, name, "new", "E"));
    EXPECT_EQ(Text(row_sql, {name}), indexed_old) << c.what;
    if (!c.edit_meanwhile.empty()) WriteAt(path, c.edit_meanwhile);
    const auto downloads = Downloads();
    ASSERT_EQ(downloads.size(), 1u) << c.what;
    DownloadFileWorker(*ctx, downloads[0]);

    EXPECT_EQ(vh::test::TempDir::ReadFile(path), "new") << c.what;
    // The row now names the version on disk here, at its path.
    EXPECT_EQ(Text(row_sql, {name}), base::MD5Text("new") + "|E|2|" + path + "|9") << c.what;
    EXPECT_EQ(world->Rows("select 1 from localsynchronize where filename = ?", {name}), 1) << c.what;
    const auto uploads = world->engine.UploadFileList.Collect(
        [](const TUploadFileInfo& t) { return t.ParentDir + "/" + t.FileName; });
    if (c.edit_meanwhile.empty()) {
      EXPECT_TRUE(uploads.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(uploads.size(), 1u) << c.what;
    EXPECT_EQ(base::ParentOf(uploads[0]), root) << c.what;
    EXPECT_TRUE(base::NameOf(uploads[0]).starts_with("PC_")) << uploads[0];
    EXPECT_TRUE(base::NameOf(uploads[0]).ends_with("_" + name)) << uploads[0];
    EXPECT_EQ(vh::test::TempDir::ReadFile(uploads[0]), c.edit_meanwhile) << c.what;
  }
}

TEST_F(ReportWorkersTest, AReportRepeatedAfterTheUserDeletedTheFileBringsNothingBack) {
  StoreObject("new");
  const std::string path = AddFile(world->folder_id, root, "doc.txt", "old", "old");
  ReportFileWorker(*ctx, FileReport(world->folder_id, "doc.txt", "new", "E"));
  ASSERT_EQ(Downloads().size(), 1u);
  DownloadFileWorker(*ctx, Downloads()[0]);
  ASSERT_EQ(vh::test::TempDir::ReadFile(path), "new");
  world->engine.DownloadFileList.Clear();
  std::filesystem::remove(path);  // deleted here; the deletion is still on its way
  ReportFileWorker(*ctx, FileReport(world->folder_id, "doc.txt", "new", "E"));
  EXPECT_TRUE(Downloads().empty());
}

// Edited and then deleted on another computer before the edit arrived here: the copy here is
// an earlier version, so it goes, and the edit's download still queued brings nothing back.
TEST_F(ReportWorkersTest, AnEditThenADeletionElsewhereRemovesTheStaleCopyForGood) {
  StoreObject("edited elsewhere");
  const std::string path = AddFile(world->folder_id, root, "doc.txt", "first", "first");
  ReportFileWorker(*ctx, FileReport(world->folder_id, "doc.txt", "edited elsewhere", "E"));
  ReportFileWorker(*ctx, FileReport(world->folder_id, "doc.txt", "edited elsewhere", "D"));

  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(world->engine.UploadFileList.Count(), 0);
  const auto downloads = Downloads();
  ASSERT_EQ(downloads.size(), 1u);
  DownloadFileWorker(*ctx, downloads[0]);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(Text("select act || '|' || version from localsynchronize where filename = 'doc.txt'", {}), "D|2");
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 1);
}

// Made and deleted elsewhere while its download waited here (its folder was being renamed): the
// download must not place a file the service holds as deleted.
TEST_F(ReportWorkersTest, ADeletionArrivingBeforeTheNewFilesDownloadLandsKeepsItFromBeingPlaced) {
  StoreObject("new elsewhere");
  ReportFileWorker(*ctx, FileReport(world->folder_id, "new.txt", "new elsewhere", "A"));
  ReportFileWorker(*ctx, FileReport(world->folder_id, "new.txt", "new elsewhere", "D"));
  const auto downloads = Downloads();
  ASSERT_EQ(downloads.size(), 1u);
  DownloadFileWorker(*ctx, downloads[0]);
  EXPECT_FALSE(Exists(root + "/new.txt"));
  EXPECT_EQ(Text("select act || '|' || version from localsynchronize where filename = 'new.txt'", {}), "D|2");
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 0) << "nothing was deleted here";
}

TEST_F(ReportWorkersTest, OnlyAContentNewToTheAccountRaisesTheUsedSize) {
  AddFile(world->folder_id, root, "elsewhere.txt", "shared", "shared");
  ReportFileWorker(*ctx, FileReport(world->folder_id, "copy.txt", "shared", "A"));
  EXPECT_EQ(world->total_use.load(), 0);
  ReportFileWorker(*ctx, FileReport(world->folder_id, "fresh.txt", "fresh", "A"));
  EXPECT_EQ(world->total_use.load(), 77);
  EXPECT_EQ(Downloads().size(), 2u);
}

TEST_F(ReportWorkersTest, ADeletedFileGoesOnlyWhenItHoldsAContentTheServiceStoredForIt) {
  struct Case {
    const char* name;
    bool indexed;
    std::string on_disk;
    bool deleted;
  };
  const Case cases[] = {
      {"unchanged.txt", true, "known", true},
      {"earlier.txt", true, "an earlier version", true},
      {"edited.txt", true, "edited here", false},
      {"never-indexed.txt", false, "local only", false},
  };
  StoreVersion("earlier.txt", "an earlier version", 0);
  for (const Case& c : cases) {
    const std::string path = root + "/" + c.name;
    if (c.indexed)
      AddFile(world->folder_id, root, c.name, "known", c.on_disk);
    else
      WriteAt(path, c.on_disk);
    ReportFileWorker(*ctx, FileReport(world->folder_id, c.name, "known", "D"));

    EXPECT_EQ(Exists(path), !c.deleted) << c.name;
    EXPECT_TRUE(own.IsOwn(path)) << c.name;
    EXPECT_EQ(world->Rows("select 1 from localsynchronize where filename = ? and act <> 'D'", {c.name}),
              c.indexed && !c.deleted ? 1 : 0)
        << c.name;
    EXPECT_EQ(world->Rows("select 1 from localsynchronize where filename = ? and act = 'D'", {c.name}),
              c.deleted ? 1 : 0)
        << c.name;
    const auto uploads = world->engine.UploadFileList.Collect([](const TUploadFileInfo& t) {
      return t.ParentDir + "/" + t.FileName + (t.HMutex ? "|marked" : "");
    });
    EXPECT_EQ(std::count(uploads.begin(), uploads.end(), path + "|marked"), c.deleted ? 0 : 1) << c.name;
  }
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 2);
  // A deletion of what is not here deletes nothing; it is only recorded, for a download of the
  // name that may still be on its way.
  ReportFileWorker(*ctx, FileReport(world->folder_id, "absent.txt", "known", "D"));
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 2);
  EXPECT_EQ(world->Rows("select 1 from localsynchronize where filename = 'absent.txt' and act <> 'D'"), 0);
}

TEST_F(ReportWorkersTest, ADeletedFolderIsMarkedDeletedWhetherOrNotItCouldBeRecycled) {
  struct Case {
    const char* name;
    bool trash_usable;
  };
  for (const Case c : {Case{"recycled", true}, Case{"stuck", false}}) {
    const std::string blocker = world->data.WriteFile("not-a-folder", "");
    vh::test::ScopedEnv data_home("XDG_DATA_HOME", c.trash_usable ? world->data.PathOf("share")
                                                                  : blocker + "/share");
    const std::string folder = AddFolder(c.name, world->folder_id, root, c.name);
    AddFolder(std::string(c.name) + "-sub", c.name, folder, "sub");
    AddFile(std::string(c.name) + "-sub", folder + "/sub", "f.txt", "f", "f");

    ReportFolderWorker(*ctx, FolderReport(c.name, world->folder_id, c.name, "D"));

    EXPECT_EQ(IsDir(folder), !c.trash_usable) << c.name;
    EXPECT_TRUE(own.IsOwn(folder)) << c.name;
    EXPECT_EQ(world->Rows("select 1 from folderlist where folderid in (?, ?) and act = 'D' and pcid = ?",
                          {c.name, std::string(c.name) + "-sub", world->pcid}),
              2)
        << c.name;
    EXPECT_EQ(world->Rows("select 1 from localsynchronize where folderid = ?", {std::string(c.name) + "-sub"}), 0)
        << c.name;
  }
  EXPECT_EQ(world->engine.nDeleteFolderCount.load(), 1);
}

// Renamed and then deleted elsewhere between two reports: one deleted row under a name the
// folder never had here. The folder is deleted where it is here, not left live in the index.
TEST_F(ReportWorkersTest, AFolderRenamedAndDeletedElsewhereIsDeletedUnderItsNameHere) {
  vh::test::ScopedEnv data_home("XDG_DATA_HOME", world->data.PathOf("share"));
  const std::string folder = AddFolder("F", world->folder_id, root, "notes 1");

  ReportFolderWorker(*ctx, FolderReport("F", world->folder_id, "Дождь", "D"));

  EXPECT_FALSE(IsDir(folder));
  EXPECT_EQ(world->Rows("select 1 from folderlist where folderid = 'F' and act = 'D'"), 1);
}

TEST_F(ReportWorkersTest, ADeletedFolderKeepsWhatWasMadeOrChangedHereAndSendsItUpAgain) {
  const std::string folder = AddFolder("K1", world->folder_id, root, "Kept");
  const std::string sub = AddFolder("K2", "K1", folder, "sub");
  const std::string empty = AddFolder("K3", "K1", folder, "empty");
  const std::string sent = AddFile("K1", folder, "sent.txt", "sent", "sent");
  const std::string edited = AddFile("K1", folder, "edited.txt", "indexed", "edited here");
  const std::string made = sub + "/made here.txt";
  WriteAt(made, "made here");

  ReportFolderWorker(*ctx, FolderReport("K1", world->folder_id, "Kept", "D"));

  EXPECT_FALSE(Exists(sent));
  EXPECT_FALSE(Exists(empty));
  EXPECT_EQ(vh::test::TempDir::ReadFile(edited), "edited here");
  EXPECT_EQ(vh::test::TempDir::ReadFile(made), "made here");
  // The old folders are deleted; what is kept goes up as new folders with their files.
  EXPECT_EQ(world->Rows("select 1 from folderlist where folderid in ('K1','K2','K3')"), 1);
  EXPECT_EQ(world->Rows("select 1 from folderlist where folderid = 'K3' and act = 'D'"), 1);
  EXPECT_EQ(world->Rows("select 1 from localsynchronize where folderid = 'K1'"), 0);
  EXPECT_EQ(world->engine.CreateFolderList.Collect([](const TCreateFolderInfo& t) { return t.ParentDir + "/" + t.FolderName; }),
            (std::vector<std::string>{folder, sub}));
  auto uploads = world->engine.UploadFileList.Collect([](const TUploadFileInfo& t) { return t.ParentDir + "/" + t.FileName; });
  std::sort(uploads.begin(), uploads.end());
  EXPECT_EQ(uploads, (std::vector<std::string>{edited, made}));
  // The kept folder is the user's: a change made in it now is not taken as the client's own.
  EXPECT_FALSE(own.IsOwn(folder + "/renamed meanwhile.txt"));
  EXPECT_FALSE(own.IsOwn(made));
}

// A report told of the deletion before this computer made the folder again and sent a file up
// into it; the service revived the folder for that file. Applied only now, the deletion must not
// take the file for one it covered.
TEST_F(ReportWorkersTest, ADeletedFolderKeepsAFileSentUpIntoItAfterTheDeletion) {
  const std::string folder = AddFolder("K1", world->folder_id, root, "naïve café");
  const std::string notes = AddFolder("N2", "K1", folder, "notes");
  const std::string old = AddFile("K1", folder, "old.txt", "old", "old");
  const std::string later = AddFile("N2", notes, "Ωμέγα", "moved here", "moved here");
  world->db->Execute("update localsynchronize set lastmodifiedtime = ? where filename = ?",
                     {"2024-03-04 05:06:06", "old.txt"});
  world->db->Execute("update localsynchronize set lastmodifiedtime = ? where filename = ?",
                     {"2024-03-04 05:06:09", "Ωμέγα"});

  ReportFolderWorker(*ctx, FolderReport("K1", world->folder_id, "naïve café", "D"));

  EXPECT_FALSE(Exists(old));
  EXPECT_EQ(vh::test::TempDir::ReadFile(later), "moved here");
  EXPECT_EQ(world->engine.UploadFileList.Collect([](const TUploadFileInfo& t) { return t.ParentDir + "/" + t.FileName; }),
            (std::vector<std::string>{later}));
}

// A download lands its file and then indexes it. A folder deletion looking in between took the
// file for one made here, kept it and sent it up again, bringing back what was deleted elsewhere.
TEST_F(ReportWorkersTest, ADeletedFolderWaitsForAFileLandingInItToBeIndexed) {
  const std::string folder = AddFolder("K1", world->folder_id, root, "Landing");
  std::shared_lock landing(world->engine.LandingChanges);  // as a download does while it lands
  WriteAt(folder + "/landed.txt", "from elsewhere");

  std::thread deletion([&] { ReportFolderWorker(*ctx, FolderReport("K1", world->folder_id, "Landing", "D")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the deletion reaches the folder
  AddFile("K1", folder, "landed.txt", "from elsewhere", "from elsewhere");
  landing.unlock();
  deletion.join();

  EXPECT_FALSE(Exists(folder));
  EXPECT_TRUE(world->engine.UploadFileList.Collect([](const TUploadFileInfo& t) { return t.FileName; }).empty());
  EXPECT_EQ(world->Rows("select 1 from folderlist where folderid = 'K1' and act = 'D'"), 1);
}

// Reports overlap, so a deletion can come twice; by the second, the folder kept for its files
// has gone up again as a new folder under the same name, and the old deletion is not its.
TEST_F(ReportWorkersTest, ADeletionReportedAgainLeavesTheNewFolderMadeUnderTheSameName) {
  const std::string folder = AddFolder("K1", world->folder_id, root, "Kept");
  AddFile("K1", folder, "edited.txt", "indexed", "edited here");
  ReportFolderWorker(*ctx, FolderReport("K1", world->folder_id, "Kept", "D"));
  ASSERT_EQ(vh::test::TempDir::ReadFile(folder + "/edited.txt"), "edited here");
  // Its creation and upload, as the queued tasks do them.
  world->db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,pcid)"
                     " values(?,'N1',?,'Kept',?,'A',?)",
                     {world->userid, world->folder_id, folder, world->pcid});
  AddFile("N1", folder, "edited.txt", "edited here", "edited here");

  ReportFolderWorker(*ctx, FolderReport("K1", world->folder_id, "Kept", "D"));

  EXPECT_EQ(vh::test::TempDir::ReadFile(folder + "/edited.txt"), "edited here");
  EXPECT_EQ(world->Rows("select 1 from folderlist where folderid = 'N1' and act = 'A'"), 1);
  EXPECT_EQ(world->engine.nDeleteFolderCount.load(), 0);
}

TEST_F(ReportWorkersTest, AFolderDeletedHereAndRevivedElsewhereIsMadeAgain) {
  world->db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,pcid)"
                     " values(?,'R1',?,'Old',?,'D',?)",
                     {world->userid, world->folder_id, root + "/Old", world->pcid});
  ReportFolderWorker(*ctx, FolderReport("R1", world->folder_id, "Back"));
  EXPECT_TRUE(IsDir(root + "/Back"));
  EXPECT_EQ(Text("select Act || '|' || local_path from folderlist where folderid = 'R1'", {}), "A|" + root + "/Back");
  EXPECT_EQ(world->engine.nCreateFolderCount.load(), 1);
}

// The user renamed (or deleted) the parent here and that is not applied yet, so the index still
// has the parent at its old path: a folder made elsewhere inside waits for the rename rather
// than make the parent again under its old name.
// Deleted elsewhere while its folder is being renamed here: the deletion must not be taken as
// done because nothing is left at the old path, or the file stays here under the new name.
TEST_F(ReportWorkersTest, ADeletionInAFolderRenamedHereFollowsTheFileToTheNewName) {
  const std::string old_folder = AddFolder("F1", world->folder_id, root, "Rain");
  AddFile("F1", old_folder, "doc.txt", "kept", "kept");
  std::filesystem::rename(old_folder, root + "/Rain 1");
  ReportFileWorker(*ctx, FileReport("F1", "doc.txt", "kept", "D"));
  EXPECT_TRUE(Exists(root + "/Rain 1/doc.txt"));
  ASSERT_EQ(world->engine.ReportFileList.Count(), 1);

  world->db->Execute("update folderlist set foldername = 'Rain 1', local_path = ? where folderid = 'F1'",
                     {root + "/Rain 1"});
  ReportFileWorker(*ctx, *world->engine.ReportFileList.TryTakeHead());
  EXPECT_FALSE(Exists(root + "/Rain 1/doc.txt"));
  EXPECT_EQ(Text("select act || '|' || version from localsynchronize where filename = 'doc.txt'", {}), "D|2");

  // A folder deleted here: nothing to wait for.
  const std::string gone = AddFolder("F2", world->folder_id, root, "Gone");
  AddFile("F2", gone, "old.txt", "old", "old");
  std::filesystem::remove_all(gone);
  world->db->Execute("update folderlist set Act = 'D' where folderid = 'F2'");
  ReportFileWorker(*ctx, FileReport("F2", "old.txt", "old", "D"));
  EXPECT_EQ(world->engine.ReportFileList.Count(), 0);
  EXPECT_EQ(Text("select act from localsynchronize where filename = 'old.txt'", {}), "D");
}

TEST_F(ReportWorkersTest, AFolderWhoseParentWasRenamedHereWaitsForTheRenameInsteadOfMakingTheOldName) {
  const std::string old_parent = AddFolder("P1", world->folder_id, root, "Plans");
  std::filesystem::rename(old_parent, root + "/Renamed");
  ReportFolderWorker(*ctx, FolderReport("C1", "P1", "Child"));
  EXPECT_FALSE(Exists(old_parent));
  EXPECT_FALSE(Exists(root + "/Renamed/Child"));
  ASSERT_EQ(world->engine.ReportFolderList.Count(), 1);

  world->db->Execute("update folderlist set foldername = 'Renamed', local_path = ? where folderid = 'P1'",
                     {root + "/Renamed"});
  ReportFolderWorker(*ctx, world->engine.ReportFolderList.Collect([](const TReportFolderInfo& t) { return t; })[0]);
  EXPECT_FALSE(Exists(old_parent));
  EXPECT_TRUE(IsDir(root + "/Renamed/Child"));
  EXPECT_EQ(Text("select local_path from folderlist where folderid = 'C1'", {}), root + "/Renamed/Child");

  // A parent deleted here: nothing to wait for; the service decides whether the deletion holds.
  world->engine.ReportFolderList.Clear();
  const std::string gone = AddFolder("P2", world->folder_id, root, "Gone");
  std::filesystem::remove(gone);
  world->db->Execute("update folderlist set Act = 'D' where folderid = 'P2'");
  ReportFolderWorker(*ctx, FolderReport("C2", "P2", "Child"));
  EXPECT_FALSE(Exists(gone));
  EXPECT_EQ(world->engine.ReportFolderList.Count(), 0);

  // Unless the parent is revived by a report queued behind the child's (the service kept it of
  // this computer's deletion for what was made in it elsewhere): the child waits for it.
  world->engine.ReportFolderList.Append(FolderReport("P2", world->folder_id, "Gone"));
  ReportFolderWorker(*ctx, FolderReport("C2", "P2", "Child"));
  for (int step = 0; step < 2; ++step)
    if (std::optional<TReportFolderInfo> next = world->engine.ReportFolderList.TryTakeHead())
      ReportFolderWorker(*ctx, *next);
  EXPECT_TRUE(IsDir(root + "/Gone/Child"));
  EXPECT_EQ(Text("select Act || '|' || local_path from folderlist where folderid = 'C2'", {}), "A|" + root + "/Gone/Child");
  EXPECT_EQ(world->engine.ReportFolderList.Count(), 0);
}

// The index still knows where the folder was, but it is bound here no longer (unbound, or the
// service binds it elsewhere and that binding waits for the user): nothing there is touched.
// A file moved away elsewhere and a folder made under its name: the folder may arrive before the
// file's deletion is applied here. It waits for the name instead of being dropped while the index
// takes it as made.
// A file of the name here: one deleted elsewhere whose deletion has not landed, or one the
// service is giving another name. The folder, new or renamed elsewhere, waits for it to go; the
// index never records a place the folder does not have on disk.
TEST_F(ReportWorkersTest, AFolderWaitsForAFileOfItsNameToGo) {
  struct Case {
    const char* what;
    bool known;
  };
  for (const Case c : {Case{"a new folder", false}, Case{"a folder renamed elsewhere", true}}) {
    const std::string tag = c.known ? "k" : "n";
    const std::string id = "N" + tag;
    const std::string old_path = c.known ? AddFolder(id, world->folder_id, root, "old " + tag) : "";
    const std::string path = AddFile(world->folder_id, root, "N " + tag, "file", "file");

    ReportFolderWorker(*ctx, FolderReport(id, world->folder_id, "N " + tag));
    EXPECT_EQ(Text("select local_path from folderlist where folderid = ?", {id}), old_path) << c.what;
    EXPECT_EQ(IsDir(old_path), c.known) << c.what;
    EXPECT_EQ(vh::test::TempDir::ReadFile(path), "file") << c.what;
    const auto queued = world->engine.ReportFolderList.Collect([](const TReportFolderInfo& t) { return t; });
    ASSERT_EQ(queued.size(), 1u) << c.what;
    world->engine.ReportFolderList.Clear();

    ASSERT_TRUE(std::filesystem::remove(path));  // the file's deletion or move aside lands
    ReportFolderWorker(*ctx, queued[0]);

    EXPECT_TRUE(IsDir(path)) << c.what;
    EXPECT_FALSE(c.known && Exists(old_path)) << c.what;
    EXPECT_EQ(Text("select local_path from folderlist where folderid = ?", {id}), path) << c.what;
  }
}

// The file's deletion is queued behind the folder (changes of files wait for the folders): it is
// applied first, so the folder does not wait on what waits on it. Other files' changes stay queued.
TEST_F(ReportWorkersTest, AQueuedDeletionOfTheFileOfAFoldersNameIsAppliedFirst) {
  const std::string path = AddFile(world->folder_id, root, "plan", "file", "file");
  world->engine.ReportFileList.Append(FileReport(world->folder_id, "other.txt", "other", "A"));
  world->engine.ReportFileList.Append(FileReport(world->folder_id, "plan", "file", "D"));

  ReportFolderWorker(*ctx, FolderReport("P1", world->folder_id, "plan"));

  EXPECT_TRUE(IsDir(path));
  EXPECT_EQ(Text("select local_path from folderlist where folderid = 'P1'", {}), path);
  EXPECT_EQ(Text("select act from localsynchronize where filename = 'plan'", {}), "D");
  EXPECT_EQ(world->engine.ReportFileList.Collect([](const TReportFileInfo& t) { return t.FileName; }),
            std::vector<std::string>{"other.txt"});
}

TEST_F(ReportWorkersTest, AFolderNoLongerBoundHereIsLeftAlone) {
  const std::string sub = AddFolder("S1", world->folder_id, root, "Sub");
  const std::string kept = AddFile(world->folder_id, root, "kept.txt", "kept", "kept");
  world->db->Execute("delete from localwatcherfolderlist");

  ReportFolderWorker(*ctx, FolderReport("N1", world->folder_id, "New"));
  ReportFolderWorker(*ctx, FolderReport("S1", world->folder_id, "Renamed"));
  ReportFolderWorker(*ctx, FolderReport("S1", world->folder_id, "Sub", "D"));
  ReportFileWorker(*ctx, FileReport(world->folder_id, "kept.txt", "kept", "D"));
  ReportFileWorker(*ctx, FileReport("S1", "new.txt", "new", "A"));

  EXPECT_FALSE(Exists(root + "/New"));
  EXPECT_FALSE(Exists(root + "/Renamed"));
  EXPECT_TRUE(IsDir(sub));
  EXPECT_EQ(vh::test::TempDir::ReadFile(kept), "kept");
  EXPECT_TRUE(Downloads().empty());
  EXPECT_EQ(Text("select act || foldername from folderlist where folderid = 'S1'", {}), "ASub");
}

// A folder of the backup folder replaced by a link to a folder outside it: no reported change acts
// through it. No folder is made in it or moved into or out of it, and nothing in it is deleted or
// recycled.
TEST_F(ReportWorkersTest, NoReportedChangeActsThroughALinkInTheBackupFolder) {
  const vh::test::ScopedEnv data_home("XDG_DATA_HOME", world->data.PathOf("share"));
  const std::string outside = scratch.MakeDir("outside");
  const std::string docs = AddFolder("D", world->folder_id, root, "docs");
  ASSERT_EQ(rmdir(docs.c_str()), 0);
  std::filesystem::create_directory_symlink(outside, docs);
  AddFile("D", docs, "a.txt", "stored", "stored");
  AddFile("O", AddFolder("O", "D", docs, "old"), "b.txt", "stored b", "stored b");
  AddFile("Y", AddFolder("Y", "D", docs, "away"), "c.txt", "c", "c");
  const std::string mine = AddFolder("M", world->folder_id, root, "mine");
  WriteAt(mine + "/m.txt", "mine");
  const auto outside_before = vh::test::SyncedTree(outside);
  ASSERT_EQ(outside_before.size(), 5u);

  struct Case {
    const char* what;
    std::function<void()> report;
  };
  const Case cases[] = {
      {"a folder made in it", [&] { ReportFolderWorker(*ctx, FolderReport("N", "D", "new")); }},
      {"a folder moved into it", [&] { ReportFolderWorker(*ctx, FolderReport("M", "D", "mine")); }},
      {"a folder moved out of it", [&] { ReportFolderWorker(*ctx, FolderReport("Y", world->folder_id, "away")); }},
      {"a file deleted in it", [&] { ReportFileWorker(*ctx, FileReport("D", "a.txt", "stored", "D")); }},
      {"a folder deleted in it", [&] { ReportFolderWorker(*ctx, FolderReport("O", "D", "old", "D")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.report();
    EXPECT_EQ(vh::test::SyncedTree(outside), outside_before);
    EXPECT_EQ(vh::test::TempDir::ReadFile(mine + "/m.txt"), "mine");
    EXPECT_FALSE(Exists(root + "/away"));
  }
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 0);
  EXPECT_EQ(world->engine.nDeleteFolderCount.load(), 0);
}

TEST_F(ReportWorkersTest, ChangesOutsideTheKnownFoldersOrWithUnsafeNamesAreDropped) {
  ReportFolderWorker(*ctx, FolderReport("N1", "UNKNOWN", "x"));
  ReportFileWorker(*ctx, FileReport("UNKNOWN", "x.txt", "x", "A"));
  for (const std::string name : {"..", ".", "a/b", ""}) {
    ReportFolderWorker(*ctx, FolderReport("N2", world->folder_id, name));
    ReportFileWorker(*ctx, FileReport(world->folder_id, name, "x", "A"));
  }
  EXPECT_EQ(world->Rows("select 1 from folderlist where folderid in ('N1','N2')"), 0);
  EXPECT_EQ(world->Rows("select 1 from localsynchronize"), 0);
  EXPECT_TRUE(Downloads().empty());
  EXPECT_FALSE(Exists(root + "/x"));
  EXPECT_FALSE(Exists(root + "/a"));
}

}  // namespace
}  // namespace vh::sync
