#include "sync/upload_worker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <optional>
#include <shared_mutex>
#include <sstream>
#include <thread>

#include "base/base64.h"
#include "base/cipher.h"
#include "base/digest.h"
#include "sync/change_queueing.h"
#include "sync/file_name_workers.h"
#include "sync/folder_workers.h"
#include "sync/upload_gates.h"
#include "sync/upload_report.h"
#include "sync/upload_store.h"
#include "tests/support/canned_server.h"
#include "tests/support/service_fixture.h"
#include "tests/sync/upload_fixture.h"
#include "tests/web/web_test_support.h"
#include "web/account.h"
#include "web/folder_calls.h"
#include "web/signature.h"
#include "base/paths.h"
#include "watch/index_lookup.h"
#include "web/web_request.h"

namespace vh::sync::testing {
namespace {

constexpr const char* kEmail = "anna@example.com";

// The worker against the real stand-in service and its object store.
class UploadWorkerTest : public RegisteredWorldTest {
 protected:

  void Run(const std::string& name) {
    WorkerContext ctx = world->Context();
    UploadFileWorker(ctx, world->Task(name));
  }

  std::string Key(const std::string& md5) const {
    return std::to_string(account.account_number) + "_" + md5;
  }
  // The file that holds the stored object, or empty when there is none. A new put of a key
  // always gets a new file, so an unchanged file name means no second put.
  std::string ObjectFile(const std::string& md5) {
    const std::string file = state->QueryText(
        "SELECT file FROM s3_objects WHERE bucket = 'vadire' AND key_hex = ?",
        {base::HexLower(Key(md5))});
    return file.empty() ? file : service.DataDir() + "/s3/vadire/" + file;
  }
  std::string Decrypted(const std::string& object_file) {
    const std::string plain = scratch.PathOf("plain");
    base::DecryptFile(object_file, base::FileKeyOf(kEmail), plain, base::KeyType::Aes256);
    return test::TempDir::ReadFile(plain);
  }
  int ServiceVersions(const std::string& name) {
    return state->Query("SELECT v.version FROM file_versions v JOIN files f USING (file_id) "
                        "WHERE f.file_name = ?", {name}).Count();
  }
  // The puts of a content the object store answered with 200. Stops the service first, so that
  // the line of every answered request has been written.
  int AcceptedPutsOf(const std::string& md5) {
    service.Stop();
    std::istringstream log(test::TempDir::ReadFile(service.DataDir() + "/service.log"));
    const std::string key = "key=" + Key(md5) + " ";
    int n = 0;
    for (std::string line; std::getline(log, line);)
      n += line.find("[S3] PUT ") != std::string::npos && line.find(key) != std::string::npos &&
           line.find("status=200") != std::string::npos;
    return n;
  }
  int IndexRowsWith(const std::string& name, const std::string& md5) {
    return world->Rows("select * from localsynchronize where filename = ? and s3fileid = ?",
                       {name, md5});
  }
  // The file's deletion, as this computer's client sends it.
  bool DeleteOnService(const std::string& name) {
    const std::string user = std::to_string(account.account_number);
    const std::string pc = std::to_string(account.computer_number);
    const std::string date = web::DateTextNow();
    std::vector<std::string> lines;
    return web::PostToWeb(world->web, kDeleteFilePath, date, web::RequestSignature(user + pc, date, world->password_digest),
                          {"userid=" + user, "folderid=" + world->folder_id, "pcid=" + pc,
                           "filename=" + base::Base64Encode(name)},
                          lines);
  }
  // A report as another computer's client would send it.
  std::vector<std::string> ReportDirectly(const std::string& name, const std::string& md5,
                                          const std::string& version, const std::string& size) {
    return ReportUpload(name, md5, version, size);
  }

};

TEST_F(UploadWorkerTest, NewFileIsStoredEncryptedReportedAndIndexed) {
  const std::string content = "the first file's content\n";
  const std::string path = world->Write("a.txt", content);
  const std::string md5 = base::MD5Hex(content);
  Run("a.txt");

  const std::string object = ObjectFile(md5);
  ASSERT_FALSE(object.empty());
  EXPECT_EQ(Decrypted(object), content);

  auto row = world->db->Query("select * from localsynchronize where filename = 'a.txt'");
  ASSERT_EQ(row.Count(), 1);
  EXPECT_EQ(row.AsInt("version"), 1);
  EXPECT_EQ(row.AsString("act"), "A");
  EXPECT_EQ(row.AsString("s3fileid"), md5);
  EXPECT_EQ(row.AsInt("filesize"), static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(row.AsString("local_path"), path);
  EXPECT_EQ(row.AsString("folderid"), world->folder_id);
  EXPECT_EQ(row.AsInt("pcid"), account.computer_number);
  EXPECT_EQ(world->Rows("select * from operationlog where act = 'add' and logname = 'a.txt' and "
                        "selfid = ? and local_path = ?", {md5, path}), 1);

  auto& engine = world->engine;
  EXPECT_EQ(engine.nUploadFileCount.load(), 1);
  EXPECT_EQ(world->total_use.load(), static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(engine.nCopyCount.load(), 0);
  EXPECT_EQ(engine.nUploadingCount.load(), 0);
  EXPECT_EQ(engine.nSumUploadingSize.load(), 0);
  EXPECT_FALSE(world->marks.Exists(path));
  EXPECT_GE(world->notifier.CountOf(path), 2);  // the worker's own announcements
  EXPECT_TRUE(std::filesystem::is_empty(world->data.PathOf("cache")));
}

TEST_F(UploadWorkerTest, CopyUnderAnotherNameIsReportedWithoutASecondPut) {
  world->Write("a.txt", "shared content");
  world->Write("b.txt", "shared content");
  const std::string md5 = base::MD5Hex("shared content");
  Run("a.txt");
  const std::string first_object = ObjectFile(md5);
  ASSERT_FALSE(first_object.empty());

  Run("b.txt");
  EXPECT_EQ(ObjectFile(md5), first_object);
  EXPECT_EQ(world->engine.nUploadFileCount.load(), 1);
  EXPECT_EQ(world->Rows("select * from localsynchronize where filename = 'b.txt' and "
                        "version = 1 and act = 'A' and s3fileid = ?", {md5}), 1);
  EXPECT_EQ(ServiceVersions("b.txt"), 1);
}

TEST_F(UploadWorkerTest, UnchangedFileIsNeitherStoredNorReportedAgain) {
  world->Write("a.txt", "unchanged");
  Run("a.txt");
  const std::string rowid = world->db->QueryText("select rowid from localsynchronize");
  const std::string object = ObjectFile(base::MD5Hex("unchanged"));

  Run("a.txt");
  EXPECT_EQ(world->db->QueryText("select rowid from localsynchronize"), rowid);
  EXPECT_EQ(ObjectFile(base::MD5Hex("unchanged")), object);
  EXPECT_EQ(ServiceVersions("a.txt"), 1);
  EXPECT_EQ(world->Rows("select * from operationlog"), 1);
}

// Deleted elsewhere (the index keeps the name as deleted), then made again here with the content
// it had: that is the user's restore, and the service must hear of it.
TEST_F(UploadWorkerTest, AFileMadeAgainWithItsDeletedContentIsReported) {
  world->Write("a.txt", "made again");
  Run("a.txt");
  ASSERT_TRUE(DeleteOnService("a.txt"));
  world->db->Execute("update localsynchronize set act = 'D' where filename = 'a.txt'");

  Run("a.txt");
  EXPECT_EQ(world->db->QueryText("select act from localsynchronize where filename = 'a.txt'"), "R");
  EXPECT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = 'a.txt'"), "R");
}

// The echo of a file this computer has indexed, deleted elsewhere before the deletion is told
// here: sending it would bring the file back ("R") everywhere. An empty file alike.
TEST_F(UploadWorkerTest, AnIndexedFileDeletedElsewhereIsNotSentBack) {
  for (const std::string content : {"some content", ""}) {
    SCOPED_TRACE("content \"" + content + "\"");
    const std::string name = content.empty() ? "empty.txt" : "full.txt";
    world->Write(name, content);
    Run(name);
    ASSERT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = ?", {name}), "A");
    ASSERT_TRUE(DeleteOnService(name));

    Run(name);
    EXPECT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = ?", {name}), "D");
  }
}

// A download's rename wakes the change intake before the download has indexed the file; the
// upload waits for the index instead of sending the file back.
TEST_F(UploadWorkerTest, AFileADownloadIsLandingIsNotSentBack) {
  const std::string path = world->Write("landed.txt", "from the other computer");
  std::optional<LandingPaths::Claim> landing;
  landing.emplace(world->engine.LandingFiles, path);
  std::thread upload([&] { Run("landed.txt"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  world->db->Execute("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,"
                     "filesize,pcid) values(?,?,?,?,'A','landed.txt',1,23,7)",
                     {account.account_number, base::MD5Hex("from the other computer"), world->folder_id, path});
  landing.reset();
  upload.join();
  EXPECT_EQ(ServiceVersions("landed.txt"), 0);
  EXPECT_EQ(ObjectFile(base::MD5Hex("from the other computer")), "");
}

TEST_F(UploadWorkerTest, EditedFileBecomesTheNextVersion) {
  world->Write("a.txt", "first");
  Run("a.txt");
  world->Write("a.txt", "second, longer");
  Run("a.txt");

  auto row = world->db->Query("select * from localsynchronize where filename = 'a.txt'");
  ASSERT_EQ(row.Count(), 1);
  EXPECT_EQ(row.AsInt("version"), 2);
  EXPECT_EQ(row.AsString("act"), "E");
  EXPECT_EQ(row.AsString("s3fileid"), base::MD5Hex("second, longer"));
  EXPECT_EQ(world->Rows("select * from operationlog where act = 'Edit'"), 1);
  EXPECT_EQ(Decrypted(ObjectFile(base::MD5Hex("second, longer"))), "second, longer");
  EXPECT_EQ(world->engine.nUploadFileCount.load(), 2);
}

// The object is named by the content's MD5: bytes written after it was taken must not be
// stored under it.
TEST_F(UploadWorkerTest, FileWrittenWhileBeingStoredIsIdentifiedAgain) {
  world->Write("a.txt", "as it was when identified");
  bool written = false;
  world->on_quota_check = [&] {
    if (!std::exchange(written, true)) world->Write("a.txt", "as it is now, a little longer");
  };
  Run("a.txt");
  EXPECT_TRUE(ObjectFile(base::MD5Hex("as it was when identified")).empty());
  const std::string now = base::MD5Hex("as it is now, a little longer");
  ASSERT_FALSE(ObjectFile(now).empty());
  EXPECT_EQ(Decrypted(ObjectFile(now)), "as it is now, a little longer");
  EXPECT_EQ(world->Rows("select * from localsynchronize where s3fileid = ?", {now}), 1);
  EXPECT_EQ(world->engine.nUploadFileCount.load(), 1);
}

// Change intake passes over a save that finds the file's busy mark, so a save made after the
// worker identified the file is only seen by the worker's own look once the mark is gone.
TEST_F(UploadWorkerTest, FileSavedWhileItsTaskRanIsQueuedAgain) {
  enum class Before { kBackedUp, kCopyBackedUp, kEmpty };
  struct Case {
    const char* name;
    Before before;  // which way the task ends: unchanged in the index, stored already, empty
    bool saved;
  };
  const Case cases[] = {
      {"indexed.txt", Before::kBackedUp, true},
      {"copy.txt", Before::kCopyBackedUp, true},
      {"empty.txt", Before::kEmpty, true},
      {"quiet.txt", Before::kBackedUp, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = std::string("first content of ") + c.name;
    const std::string saved = std::string("saved while the task ran: ") + c.name;
    const std::string path = world->Write(c.name, c.before == Before::kEmpty ? "" : first);
    if (c.before == Before::kBackedUp) Run(c.name);
    if (c.before == Before::kCopyBackedUp) {
      world->Write(std::string("original-") + c.name, first);
      Run(std::string("original-") + c.name);
    }
    bool written = false;
    world->on_quota_check = [&] {
      if (c.saved && !std::exchange(written, true)) world->Write(c.name, saved);
    };
    Run(c.name);
    world->on_quota_check = nullptr;

    std::optional<TUploadFileInfo> again = world->engine.UploadFileList.TryTakeHead();
    if (!c.saved) {
      EXPECT_FALSE(again.has_value());
      EXPECT_FALSE(world->marks.Exists(path));
      continue;
    }
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->ParentDir, world->folder);
    EXPECT_EQ(again->FileName, c.name);
    EXPECT_TRUE(again->HMutex.has_value() && world->marks.Exists(path));
    WorkerContext ctx = world->Context();
    UploadFileWorker(ctx, std::move(*again));
    EXPECT_EQ(IndexRowsWith(c.name, base::MD5Hex(saved)), 1);
    EXPECT_EQ(Decrypted(ObjectFile(base::MD5Hex(saved))), saved);
    EXPECT_FALSE(world->engine.UploadFileList.TryTakeHead().has_value());
  }
}

TEST_F(UploadWorkerTest, FileRemovedWhileItsNameWasReportedIsDeletedAgain) {
  world->Write("original.txt", "stored already");
  Run("original.txt");
  const std::string path = world->Write("brief.txt", "stored already");
  // Removed after it was identified: its name still reaches the service.
  world->on_quota_check = [&] { std::filesystem::remove(path); };
  Run("brief.txt");
  world->on_quota_check = nullptr;
  ASSERT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = 'brief.txt'"), "A");

  std::optional<TDeleteFileInfo> deletion = world->engine.DeleteFileList.TryTakeHead();
  ASSERT_TRUE(deletion.has_value());
  EXPECT_EQ(deletion->ParentDir + "/" + deletion->FileName, path);
  WorkerContext ctx = world->Context();
  DeleteFileWorker(ctx, std::move(*deletion), std::chrono::milliseconds(0));
  EXPECT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = 'brief.txt'"), "D");
}

// Another computer deleted the file's folder while the upload ran: the service keeps the upload
// deleted with the folder, and the file, still here, goes up again once its mark is free.
TEST_F(UploadWorkerTest, AFileKeptDeletedWithItsFolderGoesUpAgain) {
  WorkerContext ctx = world->Context();
  const std::string sub = world->backup.MakeDir("Backup/sub");
  QueueCreateFolder(ctx, sub);
  CreateFolderWorker(ctx, *world->engine.CreateFolderList.TryTakeHead());
  const std::string path = world->Write("sub/kept.txt", "made here");
  TUploadFileInfo task = world->Task("sub/kept.txt");
  task.FileName = "kept.txt";
  task.ParentDir = sub;
  world->on_quota_check = [&] { state->Execute("UPDATE subfolders SET act = 'D' WHERE folder_name = 'sub'"); };
  UploadFileWorker(ctx, std::move(task));
  world->on_quota_check = nullptr;
  ASSERT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = 'kept.txt'"), "D");

  std::optional<TUploadFileInfo> again = world->engine.UploadFileList.TryTakeHead();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(base::JoinPath(again->ParentDir, again->FileName), path);
  // The folder is live again (made again here, as a folder deletion that keeps files does).
  state->Execute("UPDATE subfolders SET act = 'A' WHERE folder_name = 'sub'");
  UploadFileWorker(ctx, std::move(*again));
  EXPECT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = 'kept.txt'"), "R");
  EXPECT_FALSE(world->engine.UploadFileList.TryTakeHead().has_value());
}

// Another computer renamed the file's folder while the upload ran, and this client moved the
// folder on disk: the move is its own, so no intake sees the file at its new path. The upload
// follows it there.
TEST_F(UploadWorkerTest, AFileWhoseFolderTheClientMovedWhileItUploadedGoesUpFromItsNewPlace) {
  WorkerContext ctx = world->Context();
  const std::string sub = world->backup.MakeDir("Backup/draft");
  QueueCreateFolder(ctx, sub);
  CreateFolderWorker(ctx, *world->engine.CreateFolderList.TryTakeHead());
  world->Write("draft/big.bin", "written before the rename");
  TUploadFileInfo task = world->Task("draft/big.bin");
  task.FileName = "big.bin";
  task.ParentDir = sub;
  const std::string renamed = world->folder + "/plans";
  world->on_quota_check = [&] {
    std::filesystem::rename(sub, renamed);
    world->db->Execute("update folderlist set foldername = 'plans' where local_path = ?", {sub});
    watch::RebuildFolderPaths(*world->db);
  };
  UploadFileWorker(ctx, std::move(task));
  world->on_quota_check = nullptr;

  std::optional<TUploadFileInfo> again = world->engine.UploadFileList.TryTakeHead();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(base::JoinPath(again->ParentDir, again->FileName), renamed + "/big.bin");
  EXPECT_FALSE(world->engine.DeleteFileList.TryTakeHead().has_value());
}

// The same while the report's move is half applied: the folder is at its new path on disk and
// the index does not name that path yet. The follow-up waits for the index.
TEST_F(UploadWorkerTest, AFileWhoseFolderIsBeingMovedByAReportGoesUpFromItsNewPlace) {
  WorkerContext ctx = world->Context();
  const std::string sub = world->backup.MakeDir("Backup/draft");
  QueueCreateFolder(ctx, sub);
  CreateFolderWorker(ctx, *world->engine.CreateFolderList.TryTakeHead());
  world->Write("draft/big.bin", "edited before the rename");
  TUploadFileInfo task = world->Task("draft/big.bin");
  task.FileName = "big.bin";
  task.ParentDir = sub;
  const std::string renamed = world->folder + "/plans";
  std::optional<std::shared_lock<std::shared_mutex>> moving(world->engine.LandingChanges);
  std::filesystem::rename(sub, renamed);
  std::thread upload([&] { UploadFileWorker(ctx, std::move(task)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  world->db->Execute("update folderlist set foldername = 'plans' where local_path = ?", {sub});
  watch::RebuildFolderPaths(*world->db);
  moving.reset();
  upload.join();

  std::optional<TUploadFileInfo> again = world->engine.UploadFileList.TryTakeHead();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(base::JoinPath(again->ParentDir, again->FileName), renamed + "/big.bin");
}

// Another computer renamed the file's folder after the file's upload was queued and before it
// ran, and this client moved the folder on disk: the queued path names nothing now, and the edit
// that queued it reached no intake at the new path. The upload follows the folder by its id.
TEST_F(UploadWorkerTest, AnUploadQueuedBeforeItsFolderWasMovedHereGoesUpFromTheNewPlace) {
  WorkerContext ctx = world->Context();
  const std::string sub = world->backup.MakeDir("Backup/draft");
  QueueCreateFolder(ctx, sub);
  CreateFolderWorker(ctx, *world->engine.CreateFolderList.TryTakeHead());
  world->Write("draft/notes.txt", "edited before the rename");
  ASSERT_TRUE(QueueUploadFile(ctx, sub + "/notes.txt"));
  std::optional<TUploadFileInfo> queued = world->engine.UploadFileList.TryTakeHead();
  ASSERT_TRUE(queued.has_value());
  const std::string renamed = world->folder + "/plans";
  std::filesystem::rename(sub, renamed);
  world->db->Execute("update folderlist set foldername = 'plans' where local_path = ?", {sub});
  watch::RebuildFolderPaths(*world->db);

  UploadFileWorker(ctx, std::move(*queued));
  std::optional<TUploadFileInfo> again = world->engine.UploadFileList.TryTakeHead();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(base::JoinPath(again->ParentDir, again->FileName), renamed + "/notes.txt");
  EXPECT_FALSE(world->engine.DeleteFileList.TryTakeHead().has_value());
}

// The user saved the file and then renamed its folder before the upload ran: the file is below
// the new name, where no intake saw it, and the index names it there only once the folder's
// rename task has run. The upload waits for that and follows the folder, or the edit is lost.
TEST_F(UploadWorkerTest, AnEditWhoseFolderTheUserRenamedBeforeItsUploadRanGoesUpFromTheNewName) {
  WorkerContext ctx = world->Context();
  const std::string sub = world->backup.MakeDir("Backup/draft");
  QueueCreateFolder(ctx, sub);
  CreateFolderWorker(ctx, *world->engine.CreateFolderList.TryTakeHead());
  world->Write("draft/notes.txt", "saved before the rename");
  ASSERT_TRUE(QueueUploadFile(ctx, sub + "/notes.txt"));
  std::optional<TUploadFileInfo> queued = world->engine.UploadFileList.TryTakeHead();
  ASSERT_TRUE(queued.has_value());
  const std::string renamed = world->folder + "/plans";
  std::filesystem::rename(sub, renamed);

  UploadFileWorker(ctx, std::move(*queued));
  std::optional<TUploadFileInfo> waiting = world->engine.UploadFileList.TryTakeHead();
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(waiting->ParentDir, sub);
  EXPECT_FALSE(world->engine.DeleteFileList.TryTakeHead().has_value());

  world->db->Execute("update folderlist set foldername = 'plans' where local_path = ?", {sub});
  watch::RebuildFolderPaths(*world->db);
  UploadFileWorker(ctx, std::move(*waiting));
  std::optional<TUploadFileInfo> again = world->engine.UploadFileList.TryTakeHead();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(base::JoinPath(again->ParentDir, again->FileName), renamed + "/notes.txt");
}

// An upload reported a name whose file the user renamed meanwhile, while this client moved the
// file's folder: its follow-up queues the name's deletion under the old path, which names no
// folder any more. Queued with the folder's id, the deletion still reaches the name.
TEST_F(UploadWorkerTest, ANameLeftBehindInAFolderTheClientMovedIsDeletedByTheFoldersId) {
  WorkerContext ctx = world->Context();
  const std::string sub = world->backup.MakeDir("Backup/draft");
  QueueCreateFolder(ctx, sub);
  CreateFolderWorker(ctx, *world->engine.CreateFolderList.TryTakeHead());
  const std::string folder_id = watch::GetFolderIdByPath(*world->db, sub);
  world->Write("draft/draft.txt", "reported, then renamed");
  TUploadFileInfo task = world->Task("draft/draft.txt");
  task.FileName = "draft.txt";
  task.ParentDir = sub;
  UploadFileWorker(ctx, std::move(task));
  ASSERT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = 'draft.txt'"), "A");
  const std::string renamed = world->folder + "/plans";
  std::filesystem::rename(sub, renamed);
  std::filesystem::rename(renamed + "/draft.txt", renamed + "/it's mine.txt");
  world->db->Execute("update folderlist set foldername = 'plans' where local_path = ?", {sub});
  watch::RebuildFolderPaths(*world->db);

  QueueDeleteFile(ctx, sub + "/draft.txt");  // by the old path alone: no folder there now
  QueueDeleteFile(ctx, sub + "/draft.txt", folder_id);
  std::optional<TDeleteFileInfo> by_path = world->engine.DeleteFileList.TryTakeHead();
  std::optional<TDeleteFileInfo> by_id = world->engine.DeleteFileList.TryTakeHead();
  ASSERT_TRUE(by_path && by_id);
  DeleteFileWorker(ctx, std::move(*by_path), std::chrono::milliseconds(0));
  EXPECT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = 'draft.txt'"), "A");
  DeleteFileWorker(ctx, std::move(*by_id), std::chrono::milliseconds(0));
  EXPECT_EQ(state->QueryText("SELECT act FROM files WHERE file_name = 'draft.txt'"), "D");
}

// A folder of the backup folder swapped for a link to a folder outside it: the file reached
// through it is not read, so neither stored nor reported, and nothing is queued for it.
TEST_F(UploadWorkerTest, AFileReachedThroughASwappedFolderIsNeitherReadNorSent) {
  WorkerContext ctx = world->Context();
  const std::string sub = world->backup.MakeDir("Backup/sub");
  QueueCreateFolder(ctx, sub);
  CreateFolderWorker(ctx, *world->engine.CreateFolderList.TryTakeHead());
  const std::string secret = "kept outside the backup folder";
  scratch.WriteFile("outside/secret.txt", secret);
  ASSERT_EQ(rmdir(sub.c_str()), 0);
  std::filesystem::create_directory_symlink(scratch.PathOf("outside"), sub);
  TUploadFileInfo task = world->Task("sub/secret.txt");
  task.FileName = "secret.txt";
  task.ParentDir = sub;

  UploadFileWorker(ctx, std::move(task));

  const std::string md5 = base::MD5Hex(secret);
  EXPECT_EQ(ObjectFile(md5), "");
  EXPECT_EQ(ServiceVersions("secret.txt"), 0);
  EXPECT_EQ(IndexRowsWith("secret.txt", md5), 0);
  EXPECT_EQ(world->engine.UploadFileList.Count(), 0);
  EXPECT_EQ(world->engine.CreateFolderList.Count(), 0);
}

// Two equal files of a first backup, identified at the same moment: one put, both reported.
TEST_F(UploadWorkerTest, EqualContentsUploadedTogetherArePutOnce) {
  const std::string content = "one content under two names";
  const std::string md5 = base::MD5Hex(content);
  world->Write("a.txt", content);
  world->Write("b.txt", content);
  std::mutex mutex;
  std::condition_variable arrived;
  int identified = 0;
  world->on_quota_check = [&] {
    std::unique_lock lock(mutex);
    ++identified;
    arrived.notify_all();
    // The bound only keeps a failure finite.
    arrived.wait_for(lock, std::chrono::seconds(30), [&] { return identified >= 2; });
  };
  auto a = std::async(std::launch::async, [&] { Run("a.txt"); });
  auto b = std::async(std::launch::async, [&] { Run("b.txt"); });
  a.get();
  b.get();

  EXPECT_EQ(identified, 2);
  EXPECT_EQ(IndexRowsWith("a.txt", md5), 1);
  EXPECT_EQ(IndexRowsWith("b.txt", md5), 1);
  EXPECT_EQ(ServiceVersions("a.txt"), 1);
  EXPECT_EQ(ServiceVersions("b.txt"), 1);
  EXPECT_EQ(world->engine.nUploadFileCount.load(), 1);
  EXPECT_EQ(world->total_use.load(), static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(Decrypted(ObjectFile(md5)), content);
  EXPECT_EQ(AcceptedPutsOf(md5), 1);
}

// The upload of an equal content that ends without storing it leaves the store to the one
// that waited for it.
TEST_F(UploadWorkerTest, ContentTheOtherUploadLeftUnstoredIsStoredByTheOneWaiting) {
  const std::string content = "stored by the second upload";
  const std::string md5 = base::MD5Hex(content);
  world->Write("b.txt", content);
  auto other = std::make_unique<ContentTurn>(ObjectNameOf(account.account_number, md5),
                                             std::stop_token{});
  ASSERT_TRUE(other->Held());
  std::promise<void> identified;
  world->on_quota_check = [&] { identified.set_value(); };
  auto b = std::async(std::launch::async, [&] { Run("b.txt"); });
  ASSERT_EQ(identified.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  other.reset();
  b.get();

  EXPECT_EQ(IndexRowsWith("b.txt", md5), 1);
  EXPECT_EQ(Decrypted(ObjectFile(md5)), content);
  EXPECT_EQ(world->engine.nUploadFileCount.load(), 1);
  EXPECT_EQ(AcceptedPutsOf(md5), 1);
}

TEST_F(UploadWorkerTest, EmptyFileIsReportedWithoutAnObject) {
  world->Write("empty.txt", "");
  Run("empty.txt");
  EXPECT_EQ(world->Rows("select * from localsynchronize where filename = 'empty.txt' and "
                        "filesize = 0 and s3fileid = ?", {std::string(base::kEmptyContentMD5)}), 1);
  EXPECT_TRUE(ObjectFile(std::string(base::kEmptyContentMD5)).empty());
  EXPECT_EQ(world->engine.nUploadFileCount.load(), 0);
}

TEST_F(UploadWorkerTest, QuotaReachedDropsTheFileAndWarnsOnce) {
  {
    std::lock_guard lock(world->mutex);
    world->user_space = "1";
  }
  world->total_use = (std::int64_t{1} << 30) - 10;
  world->Write("big.txt", "more than ten bytes");
  world->Write("big2.txt", "more than ten bytes, too");
  Run("big.txt");
  Run("big2.txt");

  EXPECT_EQ(world->Rows("select * from localsynchronize"), 0);
  EXPECT_EQ(ServiceVersions("big.txt") + ServiceVersions("big2.txt"), 0);
  EXPECT_TRUE(ObjectFile(base::MD5Hex("more than ten bytes")).empty());
  EXPECT_EQ(world->Warnings(),
            std::vector<std::string>{"Vanehold - Backup Information|Your VaneHold storage space "
                                     "is insufficient, files can't be uploaded"});
  EXPECT_FALSE(world->marks.Exists(world->folder + "/big.txt"));
}

TEST_F(UploadWorkerTest, ConflictMovesTheLocalFileAsideAndFetchesTheOtherVersion) {
  const std::string path = world->Write("doc.txt", "version one");
  Run("doc.txt");
  // Another computer stores version 2 meanwhile.
  const std::string theirs = base::MD5Hex("their version two");
  ASSERT_EQ(ReportDirectly("doc.txt", theirs, "1", "16").at(0), "5");
  world->Write("doc.txt", "my own edit");
  Run("doc.txt");

  auto aside_row = world->db->Query("select * from localsynchronize where filename <> 'doc.txt'");
  ASSERT_EQ(aside_row.Count(), 1);
  const std::string aside_name = aside_row.AsString("filename");
  const std::string aside = world->folder + "/" + aside_name;
  EXPECT_TRUE(aside_name.starts_with("PC_")) << aside_name;
  EXPECT_TRUE(aside_name.ends_with("_doc.txt")) << aside_name;
  EXPECT_EQ(test::TempDir::ReadFile(aside), "my own edit");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(aside_row.AsString("act"), "A");
  EXPECT_EQ(aside_row.AsInt("version"), 1);
  EXPECT_EQ(aside_row.AsString("local_path"), aside);
  EXPECT_EQ(world->Rows("select * from localsynchronize where filename = 'doc.txt'"), 0);
  EXPECT_EQ(world->Rows("select * from cannotrenamelist where old_localpath = ? and "
                        "new_localpath = ?", {path, aside}), 1);
  EXPECT_EQ(world->Rows("select * from operationlog where act = 'Add' and logname = ?",
                        {aside_name}), 1);

  auto download = world->engine.DownloadFileList.TryTakeHead();
  ASSERT_TRUE(download.has_value());
  EXPECT_EQ(download->FullFilename, path);
  EXPECT_EQ(download->FileName, "doc.txt");
  EXPECT_EQ(download->s3fileid, theirs);
  EXPECT_EQ(download->folderid, world->folder_id);
  EXPECT_EQ(download->version, 2);
  EXPECT_EQ(download->act, "E");
  EXPECT_EQ(download->Userid, account.account_number);
  EXPECT_EQ(download->UserName, kEmail);
  EXPECT_FALSE(world->engine.DownloadFileList.TryTakeHead().has_value());
}

TEST_F(UploadWorkerTest, ANameAnotherComputerMadeMeanwhileIsAConflictNotAnEdit) {
  // Both computers make "new.txt" before either has heard of the other's.
  const std::string theirs = base::MD5Hex("made on the other computer");
  ASSERT_EQ(ReportDirectly("new.txt", theirs, "0", "26").at(0), "1");
  const std::string path = world->Write("new.txt", "made here");
  Run("new.txt");

  EXPECT_EQ(state->QueryText("SELECT content_id FROM files WHERE file_name = 'new.txt'"), theirs);
  EXPECT_EQ(world->Rows("select * from localsynchronize where filename like 'PC\\_%\\_new.txt' escape '\\'"), 1);
  auto download = world->engine.DownloadFileList.TryTakeHead();
  ASSERT_TRUE(download.has_value());
  EXPECT_EQ(download->FullFilename, path);
  EXPECT_EQ(download->s3fileid, theirs);
}

// Another computer gave a folder the file's name while the file was on its way: the file is kept
// here and on the service under a conflict name, and no version of the name is fetched.
TEST_F(UploadWorkerTest, AFolderOfTheNameMadeElsewhereMovesTheFileAsideAndFetchesNothing) {
  const WorkerContext ctx = world->Context();
  ASSERT_TRUE(web::CreateFolder(ctx.ServiceCaller(), {base::NewGuidText(), world->folder_id, "plan"},
                                std::chrono::milliseconds(10))
                  .accepted);
  const std::string path = world->Write("plan", "my plan");
  Run("plan");

  auto row = world->db->Query("select * from localsynchronize");
  ASSERT_EQ(row.Count(), 1);
  const std::string aside_name = row.AsString("filename");
  EXPECT_TRUE(aside_name.starts_with("PC_") && aside_name.ends_with("_plan")) << aside_name;
  EXPECT_EQ(test::TempDir::ReadFile(world->folder + "/" + aside_name), "my plan");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(state->QueryText("SELECT content_id FROM files WHERE file_name = ?", {aside_name}),
            base::MD5Hex("my plan"));
  EXPECT_EQ(world->engine.DownloadFileList.Count(), 0);
}

// The store refuses the object (the account's quota there is full) while the client's own figures
// say it fits: the refusal is in the log, once, while the upload keeps trying.
TEST_F(UploadWorkerTest, AnObjectTheStoreKeepsRefusingIsLoggedOnce) {
  web::test::LogCapture log;
  ASSERT_TRUE(state->Execute("UPDATE accounts SET used_bytes = 1 << 50"));
  world->Write("big.txt", "more than the store takes");
  std::stop_source stop;
  WorkerContext ctx = world->Context();
  ctx.repeat_time = std::chrono::milliseconds(20);
  ctx.stop = stop.get_token();
  auto done = std::async(std::launch::async, [&] { UploadFileWorker(ctx, world->Task("big.txt")); });
  const auto refusals = [&] {
    std::istringstream lines(log.Text());
    int n = 0;
    for (std::string line; std::getline(lines, line);) n += line.find("did not take") != std::string::npos;
    return n;
  };
  for (int i = 0; i < 500 && refusals() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // several more attempts
  stop.request_stop();
  done.wait();
  EXPECT_EQ(refusals(), 1);
  EXPECT_NE(log.Text().find("HTTP status 403"), std::string::npos);
  EXPECT_EQ(world->Rows("select * from localsynchronize"), 0);
}

TEST_F(UploadWorkerTest, StopEndsTheWaitForAFileInUse) {
  const std::string path = world->Write("busy.txt", "held open by another program");
  const int held = open(path.c_str(), O_RDONLY);  // a lease is refused while it is open
  ASSERT_GE(held, 0);
  std::stop_source stop;
  WorkerContext ctx = world->Context();
  ctx.repeat_time = std::chrono::hours(1);
  ctx.stop = stop.get_token();
  auto done = std::async(std::launch::async, [&] { UploadFileWorker(ctx, world->Task("busy.txt")); });
  ASSERT_TRUE(world->notifier.WaitFor(path));
  stop.request_stop();
  // A worker still asleep would hold this for an hour; the bound only keeps a failure finite.
  EXPECT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  close(held);
  EXPECT_EQ(world->Rows("select * from localsynchronize"), 0);
  EXPECT_FALSE(world->marks.Exists(path));
}

TEST_F(UploadWorkerTest, MissingFileOrEmptyNameEndsWithoutReport) {
  world->db->Execute("insert into localsynchronize(filename) values('')");
  world->db->Execute("insert into localsynchronize(filename) values(NULL)");
  Run("");
  EXPECT_EQ(world->Rows("select * from localsynchronize"), 0);
  Run("gone.txt");
  EXPECT_EQ(world->Rows("select * from localsynchronize"), 0);
  EXPECT_EQ(ServiceVersions("gone.txt"), 0);
  EXPECT_FALSE(world->marks.Exists(world->folder + "/gone.txt"));
}

// Replies the stand-in never gives, from a canned web interface. The file is empty, so the
// report is the only request.
class UploadReplyTest : public ::testing::Test {
 protected:
  UploadReplyTest() : world(server.Url(), "", "http://127.0.0.1:1") {
    world.userid = 7;
    world.pcid = 3;
    world.user_name = kEmail;
    world.password_digest = base::MD5Text("pw");
    world.BindFolder("F00D");
    path = world.Write("doc.txt", "");
  }
  void Run() {
    WorkerContext ctx = world.Context();
    UploadFileWorker(ctx, world.Task("doc.txt"));
  }
  static test::CannedReply Reply(const std::vector<std::string>& lines) {
    std::string body;
    for (const auto& line : lines) body += line + "\r\n";
    return {200, "text/plain", body};
  }

  test::CannedServer server;
  UploadWorld world;
  std::string path;
};

TEST_F(UploadReplyTest, OtherCodesAreRepeatedUntilOneDecides) {
  server.Queue({Reply({"0", "busy"}), Reply({"7"}), Reply({"1", "", "1", "A", "2024-05-06 07:08:09"})});
  Run();
  EXPECT_EQ(server.Count(), 3u);
  EXPECT_EQ(world.Rows("select * from localsynchronize where filename = 'doc.txt' and version = 1 "
                       "and lastmodifiedtime = '2024-05-06 07:08:09'"), 1);
}

TEST_F(UploadReplyTest, ConflictWithoutASafeMoveFetchesNothing) {
  struct Case {
    const char* what;
    std::string name_line;    // line 1 of the reply
    bool target_exists;       // the conflict copy's name is taken on disk
  };
  const std::vector<Case> cases = {
      {"name taken", base::Base64Encode("PC_20240506_doc.txt"), true},
      {"parent folder", base::Base64Encode(".."), false},
      {"path", base::Base64Encode("sub/doc.txt"), false},
      {"empty", "", false},
      {"not Base64", "%%%", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = world.folder + "/PC_20240506_doc.txt";
    if (c.target_exists) world.Write("PC_20240506_doc.txt", "someone else's file");
    server.Queue({Reply({"6", c.name_line, "2", "E", "2024-05-06 07:08:09", "2024-05-06 07:00:00",
                         base::MD5Hex("theirs")})});
    Run();
    EXPECT_TRUE(std::filesystem::exists(path));
    if (c.target_exists) {
      EXPECT_EQ(test::TempDir::ReadFile(target), "someone else's file");
    }
    EXPECT_FALSE(world.engine.DownloadFileList.TryTakeHead().has_value());
    EXPECT_EQ(world.Rows("select * from cannotrenamelist"), 0);
    EXPECT_EQ(world.Rows("select * from localsynchronize"), 0);
    EXPECT_EQ(world.Rows("select * from operationlog"), 0);
    std::filesystem::remove(target);
  }
}

TEST(UploadWindow, AdmitsUpTo30MiBUnlessAlone) {
  constexpr std::int64_t kMiB = 1024 * 1024;
  struct Case {
    int uploading;
    std::int64_t in_flight, size;
    bool admitted;
  };
  const Case cases[] = {
      {0, 0, 100 * kMiB, true},     // alone, whatever the size
      {1, 10 * kMiB, 25 * kMiB, false},
      {1, 10 * kMiB, 20 * kMiB, true},  // exactly 30 is not above the limit
      {1, 10 * kMiB, 20 * kMiB + 1, false},
      {2, -5, 30 * kMiB, true},     // a negative sum counts as none
  };
  for (const Case& c : cases)
    EXPECT_EQ(UploadWindowAdmits(c.uploading, c.in_flight, c.size), c.admitted)
        << c.uploading << " " << c.in_flight << " " << c.size;
}

TEST(UploadGates, EncryptionIsOneAtATimeAndAWaiterTakesItOnRelease) {
  TaskEngine engine;
  auto first = std::make_unique<EncryptionTurn>(engine, std::stop_token{});
  ASSERT_TRUE(first->Held());
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(EncryptionTurn(engine, stopped.get_token()).Held());

  auto waiter = std::async(std::launch::async, [&] { return EncryptionTurn(engine, {}).Held(); });
  first.reset();
  EXPECT_TRUE(waiter.get());
  EXPECT_EQ(engine.nCopyCount.load(), 0);
}

TEST(UploadGates, WindowPlacesFollowTheLimitAndAreGivenBack) {
  constexpr std::int64_t kMiB = 1024 * 1024;
  TaskEngine engine;
  std::stop_source stopped;
  stopped.request_stop();
  {
    UploadWindowPlace ten(engine, 10 * kMiB, {});
    ASSERT_TRUE(ten.Held());
    EXPECT_FALSE(UploadWindowPlace(engine, 25 * kMiB, stopped.get_token()).Held());
    UploadWindowPlace twenty(engine, 20 * kMiB, {});
    EXPECT_TRUE(twenty.Held());
    EXPECT_EQ(engine.nUploadingCount.load(), 2);
    EXPECT_EQ(engine.nSumUploadingSize.load(), 30 * kMiB);
  }
  EXPECT_EQ(engine.nUploadingCount.load(), 0);
  EXPECT_EQ(engine.nSumUploadingSize.load(), 0);
  EXPECT_TRUE(UploadWindowPlace(engine, 100 * kMiB, stopped.get_token()).Held());
}

TEST(UploadGates, CacheFileNamesTakeTurns) {
  std::stop_source stopped;
  stopped.request_stop();
  auto first = std::make_unique<CacheFileTurn>("/cache/same.txt", std::stop_token{});
  ASSERT_TRUE(first->Held());
  EXPECT_FALSE(CacheFileTurn("/cache/same.txt", stopped.get_token()).Held());
  EXPECT_TRUE(CacheFileTurn("/cache/other.txt", stopped.get_token()).Held());
  auto waiter = std::async(std::launch::async, [] { return CacheFileTurn("/cache/same.txt", {}).Held(); });
  first.reset();
  EXPECT_TRUE(waiter.get());
}

}  // namespace
}  // namespace vh::sync::testing
