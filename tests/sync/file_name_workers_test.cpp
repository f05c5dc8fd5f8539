#include "sync/file_name_workers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "base/digest.h"
#include "sync/change_queueing.h"
#include "sync/upload_worker.h"
#include "tests/sync/upload_fixture.h"

namespace vh::sync::testing {
namespace {

constexpr std::chrono::milliseconds kNoPause{0};

// The workers against the real stand-in service, on files the upload worker backed up there.
class FileNameWorkersTest : public RegisteredWorldTest {
 protected:
  void SetUp() override {
    RegisteredWorldTest::SetUp();
    ctx = std::make_unique<WorkerContext>(world->Context());
  }

  // Writes the file and backs it up as the upload worker does; returns its path.
  std::string BackUp(const std::string& name, const std::string& content) {
    const std::string path = world->Write(name, content);
    UploadFileWorker(*ctx, world->Task(name));
    EXPECT_EQ(ServiceAct(name), "A") << name;
    EXPECT_EQ(IndexRows(name), 1) << name;
    return path;
  }

  std::string ServiceAct(const std::string& name) {
    return state->QueryText("SELECT act FROM files WHERE folder_id = ? AND file_name = ?",
                            {world->folder_id, name});
  }
  std::int64_t ServiceRows(const std::string& table) {
    return state->Query("SELECT count(*) AS n FROM " + table).AsInt("n");
  }
  int IndexRows(const std::string& name) {
    return world->Rows("select * from localsynchronize where filename = ?", {name});
  }
  int Events() { return world->Rows("select * from operationlog"); }

  TRenameFileInfo Rename(const std::string& from, const std::string& to) {
    return {"G", from, to, world->folder, 0, 0, {}};
  }
  TDeleteFileInfo Delete(const std::string& name) { return {"G", name, world->folder, 0, 0, {}}; }

  std::unique_ptr<WorkerContext> ctx;
};

TEST_F(FileNameWorkersTest, RenameReportsTheOldNameAndQueuesTheNewOne) {
  const std::string old_path = BackUp("a.txt", "renamed content");
  const int events = Events();
  const std::string new_path = world->folder + "/b.txt";
  std::filesystem::rename(old_path, new_path);

  RenameFileWorker(*ctx, Rename("a.txt", "b.txt"), kNoPause);

  EXPECT_EQ(RequestsOf(kRenameFilePath), 1);
  EXPECT_EQ(ServiceAct("a.txt"), "D");
  EXPECT_EQ(state->QueryText("SELECT computer_id FROM files WHERE file_name = 'a.txt'"),
            std::to_string(world->pcid));
  EXPECT_EQ(IndexRows("a.txt"), 0);
  EXPECT_EQ(Events(), events);  // a rename writes no event
  EXPECT_EQ(world->engine.nRenameFileCount.load(), 1);

  // The new name is queued for upload, holding its busy mark.
  ASSERT_EQ(world->engine.UploadFileList.Count(), 1);
  TUploadFileInfo upload = *world->engine.UploadFileList.TryTakeHead();
  EXPECT_EQ(upload.FileName, "b.txt");
  EXPECT_EQ(upload.ParentDir, world->folder);
  ASSERT_TRUE(upload.HMutex && upload.HMutex->Held());
  EXPECT_TRUE(world->marks.Exists(new_path));

  // Its content is stored already: the upload only names it, no second object is stored.
  const std::int64_t objects = ServiceRows("s3_objects");
  UploadFileWorker(*ctx, std::move(upload));
  EXPECT_EQ(ServiceAct("b.txt"), "A");
  EXPECT_EQ(state->QueryText("SELECT content_id FROM files WHERE file_name = 'b.txt'"),
            base::MD5Hex("renamed content"));
  EXPECT_EQ(ServiceRows("s3_objects"), objects);
}

TEST_F(FileNameWorkersTest, RenameToANameAlreadyQueuedAddsNoSecondUpload) {
  const std::string old_path = BackUp("a.txt", "content");
  std::filesystem::rename(old_path, world->folder + "/b.txt");
  TUploadFileInfo queued = world->Task("b.txt");  // change intake was first

  RenameFileWorker(*ctx, Rename("a.txt", "b.txt"), kNoPause);

  EXPECT_EQ(ServiceAct("a.txt"), "D");
  EXPECT_EQ(world->engine.nRenameFileCount.load(), 1);
  EXPECT_EQ(world->engine.UploadFileList.Count(), 0);
}

TEST_F(FileNameWorkersTest, RenameOfAFileNeverUploadedSendsNothing) {
  world->Write("b.txt", "never backed up");
  const std::int64_t files = ServiceRows("files");

  RenameFileWorker(*ctx, Rename("a.txt", "b.txt"), kNoPause);

  EXPECT_EQ(RequestsOf(kRenameFilePath), 0);
  EXPECT_EQ(ServiceRows("files"), files);
  EXPECT_EQ(world->engine.nRenameFileCount.load(), 0);
  EXPECT_EQ(world->engine.UploadFileList.Count(), 0);
}

TEST_F(FileNameWorkersTest, RenameIsDroppedWhenAFileIsBackAtTheOldName) {
  // Editors save so: the file is moved aside to "name~", then written anew under its name.
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> after_move;
    bool reported;
  };
  const Case cases[] = {
      {"saved.txt", [](const std::string& p) { std::ofstream(p) << "new"; }, false},
      {"now-a-folder.txt", [](const std::string& p) { std::filesystem::create_directory(p); }, true},
      {"moved.txt", [](const std::string&) {}, true},
  };
  int reported = 0;
  for (const Case& c : cases) {
    const std::string path = BackUp(c.name, "content");
    std::filesystem::rename(path, path + "~");
    c.after_move(path);

    RenameFileWorker(*ctx, Rename(c.name, std::string(c.name) + "~"), kNoPause);

    reported += c.reported;
    EXPECT_EQ(ServiceAct(c.name), c.reported ? "D" : "A") << c.name;
    EXPECT_EQ(IndexRows(c.name), c.reported ? 0 : 1) << c.name;
    EXPECT_EQ(world->engine.nRenameFileCount.load(), reported) << c.name;
  }
  EXPECT_EQ(RequestsOf(kRenameFilePath), reported);
}

TEST_F(FileNameWorkersTest, DeleteReportsTheFileAndLogsTheIndexedSize) {
  const std::string path = BackUp("a.txt", "deleted content");
  const std::string md5 = base::MD5Hex("deleted content");
  // The event carries the indexed size, whatever it is (a 3 GB file's full size).
  const std::int64_t three_gb = 3LL << 30;
  world->db->Execute("update localsynchronize set filesize = ? where filename = 'a.txt'", {three_gb});
  const int events = Events();
  std::filesystem::remove(path);

  DeleteFileWorker(*ctx, Delete("a.txt"), kNoPause);

  EXPECT_EQ(RequestsOf(kDeleteFilePath), 1);
  EXPECT_EQ(ServiceAct("a.txt"), "D");
  EXPECT_EQ(ServiceRows("file_versions"), 1);  // kept in the recycle bin
  EXPECT_EQ(IndexRows("a.txt"), 0);
  EXPECT_EQ(Events(), events + 1);
  auto event = world->db->Query("select * from operationlog where act = 'Delete'");
  ASSERT_EQ(event.Count(), 1);
  EXPECT_EQ(event.AsString("logtype"), "file");
  EXPECT_EQ(event.AsString("proid"), world->folder_id);
  EXPECT_EQ(event.AsString("selfid"), md5);
  EXPECT_EQ(event.AsString("logname"), "a.txt");
  EXPECT_EQ(event.AsInt("filesize"), three_gb);
  EXPECT_EQ(event.AsInt("userid"), world->userid);
  EXPECT_EQ(event.AsInt("pcid"), world->pcid);
  EXPECT_EQ(event.AsString("local_path"), path);
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 1);
}

TEST_F(FileNameWorkersTest, DeleteIsDroppedWhenAFileIsBackAtThePath) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> after_delete;
    bool reported;
  };
  const Case cases[] = {
      {"recreated.txt", [](const std::string& p) { std::ofstream(p) << "new"; }, false},
      {"restored.txt", [](const std::string& p) { std::ofstream(p) << "content"; }, false},
      {"now-a-folder.txt", [](const std::string& p) { std::filesystem::create_directory(p); }, true},
      {"gone.txt", [](const std::string&) {}, true},
  };
  int reported = 0;
  for (const Case& c : cases) {
    const std::string path = BackUp(c.name, "content");
    std::filesystem::remove(path);
    c.after_delete(path);

    DeleteFileWorker(*ctx, Delete(c.name), kNoPause);

    reported += c.reported;
    EXPECT_EQ(ServiceAct(c.name), c.reported ? "D" : "A") << c.name;
    EXPECT_EQ(IndexRows(c.name), c.reported ? 0 : 1) << c.name;
    EXPECT_EQ(world->Rows("select * from operationlog where act = 'Delete' and logname = ?", {c.name}),
              c.reported ? 1 : 0)
        << c.name;
    EXPECT_EQ(world->engine.nDeleteFileCount.load(), reported) << c.name;
  }
  EXPECT_EQ(RequestsOf(kDeleteFilePath), reported);
}

// Another computer's edit reached the service before this computer's deletion or rename of the
// version it had: the edit stays live, to come back here through the change report.
TEST_F(FileNameWorkersTest, AnEditMadeElsewhereFirstOutlivesTheDeletionOrRename) {
  for (const bool rename : {false, true}) {
    const std::string name = rename ? "renamed.txt" : "deleted.txt";
    SCOPED_TRACE(name);
    const std::string path = BackUp(name, "first");
    // The service now has a second version (the edit); this computer still has the first.
    world->Write(name, "edited elsewhere");
    UploadFileWorker(*ctx, world->Task(name));
    world->db->Execute("update localsynchronize set version = 1 where filename = ?", {name});
    std::filesystem::remove(path);

    if (rename) {
      RenameFileWorker(*ctx, Rename(name, "other.txt"), kNoPause);
    } else {
      DeleteFileWorker(*ctx, Delete(name), kNoPause);
    }

    EXPECT_EQ(ServiceAct(name), "E");
    EXPECT_EQ(state->QueryText("SELECT version FROM files WHERE file_name = ?", {name}), "2");
  }
  // A deletion of the version the service has still goes through.
  const std::string path = BackUp("current.txt", "first");
  std::filesystem::remove(path);
  DeleteFileWorker(*ctx, Delete("current.txt"), kNoPause);
  EXPECT_EQ(ServiceAct("current.txt"), "D");
}

// The user renamed the file's folder between the change and the worker's run: the worker follows
// the folder to its new path, and the service still hears of the change.
TEST_F(FileNameWorkersTest, AChangeFollowsItsFolderRenamedBeforeTheWorkerRuns) {
  const std::string seen_at = world->folder;
  const std::string moved_to = seen_at + " moved";
  for (const bool rename : {false, true}) {
    const std::string name = rename ? "renamed.txt" : "deleted.txt";
    SCOPED_TRACE(name);
    const std::string path = BackUp(name, "content");
    if (rename) {
      std::filesystem::rename(path, seen_at + "/other.txt");
      ASSERT_TRUE(QueueRenameFile(*ctx, path, seen_at + "/other.txt"));
    } else {
      std::filesystem::remove(path);
      QueueDeleteFile(*ctx, path);
    }
    std::filesystem::rename(seen_at, moved_to);
    world->db->Execute("update folderlist set local_path = ? where folderid = ?",
                       {moved_to, world->folder_id});

    if (rename) {
      RenameFileWorker(*ctx, *world->engine.RenameFileList.TryTakeHead(), kNoPause);
      ASSERT_EQ(world->engine.UploadFileList.Count(), 1);
      EXPECT_EQ(world->engine.UploadFileList.TryTakeHead()->ParentDir, moved_to);
    } else {
      DeleteFileWorker(*ctx, *world->engine.DeleteFileList.TryTakeHead(), kNoPause);
    }

    EXPECT_EQ(ServiceAct(name), "D");
    EXPECT_EQ(IndexRows(name), 0);
    std::filesystem::rename(moved_to, seen_at);
    world->db->Execute("update folderlist set local_path = ? where folderid = ?",
                       {seen_at, world->folder_id});
  }
}

// Nothing to send, so no pause either: a deleted folder's many files must not hold up the
// deletions queued behind them (here the pause would last an hour).
TEST_F(FileNameWorkersTest, DeleteOfAFileNeverUploadedSendsNothingAndDoesNotPause) {
  std::stop_source shutdown;
  ctx->stop = shutdown.get_token();
  auto worker = std::async(std::launch::async,
                           [&] { DeleteFileWorker(*ctx, Delete("never.txt"), std::chrono::hours(1)); });
  const bool ended = worker.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  shutdown.request_stop();  // a worker still pausing ends now
  ASSERT_TRUE(ended) << "the deletion paused although it had nothing to send";
  EXPECT_EQ(RequestsOf(kDeleteFilePath), 0);
  EXPECT_EQ(Events(), 0);
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 0);
}

TEST_F(FileNameWorkersTest, ShutDownDuringThePauseEndsTheDeletionAtOnce) {
  const std::string path = BackUp("a.txt", "content");
  std::filesystem::remove(path);
  std::stop_source shutdown;
  ctx->stop = shutdown.get_token();

  auto worker = std::async(std::launch::async, [&] {
    DeleteFileWorker(*ctx, Delete("a.txt"), std::chrono::hours(1));
  });
  shutdown.request_stop();
  ASSERT_EQ(worker.wait_for(std::chrono::seconds(30)), std::future_status::ready);

  EXPECT_EQ(RequestsOf(kDeleteFilePath), 0);
  EXPECT_EQ(ServiceAct("a.txt"), "A");
  EXPECT_EQ(IndexRows("a.txt"), 1);
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 0);
}

}  // namespace
}  // namespace vh::sync::testing
