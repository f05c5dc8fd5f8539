#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

#include <filesystem>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "sync/download_target.h"
#include "sync/download_worker.h"
#include "tests/sync/download_fixture.h"

// A download goes into a bound backup folder, indexed, or into a folder the user chose (a
// restore to another place, a shared file fetched), not indexed; in neither may a name lead it
// out of its folder.
namespace vh::sync::test {
namespace {

class DownloadTargetKindsTest : public DownloadWorkerTest {
 protected:
  // A task for `relative` below the folder the user chose.
  TDownloadFileInfo ChosenTask(const std::string& relative, const std::string& s3fileid) const {
    TDownloadFileInfo task = Task(relative, s3fileid);
    task.FullFilename = chosen + "/" + relative;
    task.FileName = base::NameOf(task.FullFilename);
    task.ChosenFolder = chosen;
    return task;
  }
  static std::vector<std::string> TreeOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      names.push_back(e.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  int IndexRows() { return db->Query("select * from localsynchronize").Count(); }

  std::string chosen = dir.MakeDir("Restore");
};

TEST_F(DownloadTargetKindsTest, AChosenFolderReceivesTheFileAndTheIndexStaysAsItWas) {
  const std::string content = "restored elsewhere\n";
  const TDownloadFileInfo task = ChosenTask("sub/report.txt", Store(content));

  DownloadFileWorker(*ctx, task);

  EXPECT_EQ(TempDir::ReadFile(task.FullFilename), content);
  EXPECT_EQ(TreeOf(chosen), (std::vector<std::string>{"sub", "sub/report.txt"}));
  EXPECT_TRUE(Tree().empty());
  EXPECT_EQ(IndexRows(), 0);
  EXPECT_EQ(Events(), 1);
}

// No index knows a chosen folder's files, so one that differs is the user's: it stays, and
// nothing is moved aside or sent up.
TEST_F(DownloadTargetKindsTest, ADifferentFileInAChosenFolderIsKept) {
  dir.WriteFile("Restore/report.txt", "the user's own file");
  const TDownloadFileInfo task = ChosenTask("report.txt", Store("the stored version"));

  DownloadFileWorker(*ctx, task);

  EXPECT_EQ(TempDir::ReadFile(task.FullFilename), "the user's own file");
  EXPECT_EQ(TreeOf(chosen), std::vector<std::string>{"report.txt"});
  EXPECT_EQ(engine.UploadFileList.Count(), 0);
  EXPECT_EQ(db->Query("select * from cannotrenamelist").Count(), 0);
  EXPECT_EQ(Events(), 0);
}

// A file of another account's shared folder, fetched after this account was taken off the share
// (or left it): the store refuses the object for good, so the task ends, said once in the log.
// A refusal of the account's own object (keys the store does not take) is tried again.
TEST_F(DownloadTargetKindsTest, AnotherAccountsObjectTheStoreRefusesEndsTheTask) {
  const std::string owner_name = "owner@example.com";
  web::AccountInfo owner;
  ASSERT_EQ(web::CreateUser({service.Url(), service.CertPath(), scratch.PathOf("owner.ini"), {}}, owner_name, "Owner",
                            "pw2", "DESK", owner, {}),
            1);
  objectstore::TS3Storage owner_store(owner.public_key, owner.private_key, EnvironmentFor(service.S3Url()));
  const std::string content = "shared no more";
  const std::string source = scratch.WriteFile("owners", content);
  base::EncryptFile(source, base::FileKeyOf(owner_name), scratch.PathOf("owners.object"), base::KeyType::Aes256);
  const std::string md5 = base::MD5Hex(content);
  const std::string object = std::to_string(owner.account_number) + "_" + md5;
  ASSERT_EQ(owner_store.PutS3Object("vadire", object, scratch.PathOf("owners.object"), true), 200);
  ASSERT_EQ(s3->GetS3Object("vadire", object, [](std::string_view) { return true; }), 403);
  const std::string own_md5 = Store(content);
  objectstore::TS3Storage wrong_keys(account.public_key, "not the private key", EnvironmentFor(service.S3Url()));
  ASSERT_EQ(wrong_keys.GetS3Object("vadire", ObjectName(own_md5), [](std::string_view) { return true; }), 403);

  const struct {
    const char* name;
    bool owners;  // else the account's own object, read with keys the store refuses
    int attempts;
    std::size_t refusals_logged;
  } cases[] = {
      {"another account's object", true, 1, 1},
      // Last: it ends by stopping the worker, for good.
      {"the account's own object", false, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDownloadFileInfo task = ChosenTask("shared/plan.txt", c.owners ? md5 : own_md5);
    if (c.owners) {
      task.Userid = owner.account_number;
      task.UserName = owner_name;
    } else {
      ctx = ContextWith(wrong_keys);
    }
    // Each attempt at the store asks first whether the service answers; a second one is the
    // last, stopping the worker.
    int attempts = 0;
    ctx->service_reachable = [&](std::stop_token) {
      if (++attempts < 2) return true;
      stop.request_stop();
      return false;
    };
    const std::string log = scratch.PathOf(std::string(c.name) + ".log");
    base::ConfigureLog(log, false);
    DownloadFileWorker(*ctx, task);
    base::ConfigureLog("", false);

    EXPECT_EQ(attempts, c.attempts);
    const std::string logged = TempDir::ReadFile(log);
    std::size_t refusals = 0;
    for (auto at = logged.find("refused the file " + task.FullFilename); at != std::string::npos;
         at = logged.find("refused the file", at + 1))
      ++refusals;
    EXPECT_EQ(refusals, c.refusals_logged) << logged;
    EXPECT_TRUE(TreeOf(chosen).empty());
    EXPECT_EQ(Events(), 0);
    EXPECT_EQ(engine.nDownloadFileCount.load(), 0);
  }
}

// A restore replaces only content the service keeps; anything else there is moved aside under a
// conflict name, and goes up when it lies in a backup folder. The index is left to the upload the
// restored content brings, which makes it the file's newest version.
TEST_F(DownloadTargetKindsTest, ARestoreKeepsWhatIsNotBackedUpBesideIt) {
  const std::string backed_up = "the current version\n";
  const std::string restored = "the first version\n";
  const std::string restored_md5 = Store(restored);
  const struct {
    const char* name;
    bool in_backup_folder;
    const char* there;          // the target's content before; nullptr: no file
    bool there_is_backed_up;    // the restore was asked with the content there as replaceable
    std::vector<std::string> tree;  // of the folder written to, the conflict copy as "aside"
    int uploads;
  } cases[] = {
      {"over the backed-up version", true, "the current version\n", true, {"report.txt"}, 0},
      {"over changes not backed up", true, "edited, not sent yet", false, {"aside", "report.txt"}, 1},
      {"a deleted file", true, nullptr, false, {"report.txt"}, 0},
      {"another folder, another file there", false, "the user's own file", false, {"aside", "report.txt"}, 0},
      {"another folder, nothing there", false, nullptr, false, {"report.txt"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.in_backup_folder ? root : chosen;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    db->Execute("delete from localsynchronize");
    Index("report.txt", base::MD5Hex(backed_up), 3, "E");
    engine.UploadFileList.Clear();
    if (c.there != nullptr) dir.WriteFile(c.in_backup_folder ? "Backup/report.txt" : "Restore/report.txt", c.there);
    TDownloadFileInfo task = ChosenTask("report.txt", restored_md5);
    task.ChosenFolder = folder;
    task.FullFilename = folder + "/report.txt";
    task.version = 1;
    task.Restore = true;
    if (c.there_is_backed_up) task.LocalFileMD5 = base::MD5Hex(c.there);

    DownloadFileWorker(*ctx, task);

    EXPECT_EQ(TempDir::ReadFile(task.FullFilename), restored);
    std::vector<std::string> tree;
    for (const std::string& name : TreeOf(folder)) {
      if (name == "report.txt") {
        tree.push_back(name);
        continue;
      }
      tree.push_back("aside");
      EXPECT_EQ(TempDir::ReadFile(folder + "/" + name), c.there) << name;
    }
    EXPECT_EQ(tree, c.tree);
    EXPECT_EQ(engine.UploadFileList.Count(), c.uploads);
    EXPECT_EQ(db->QueryText("select s3fileid from localsynchronize where filename = 'report.txt'"),
              base::MD5Hex(backed_up));
    EXPECT_EQ(db->QueryText("select act from operationlog order by rowid desc limit 1"), "Restore");
  }
}

TEST_F(DownloadTargetKindsTest, ARestoreOntoAnOpenFileWaitsUntilItIsClosed) {
  const std::string current = dir.WriteFile("Backup/open.txt", "open in an editor");
  TDownloadFileInfo task = ChosenTask("open.txt", Store("the earlier version"));
  task.ChosenFolder = root;
  task.FullFilename = current;
  task.LocalFileMD5 = base::MD5Hex("open in an editor");
  task.Restore = true;
  int held = open(current.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  std::thread worker([&] { DownloadFileWorker(*ctx, task); });

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(TempDir::ReadFile(current), "open in an editor");
  close(held);
  worker.join();
  EXPECT_EQ(TempDir::ReadFile(current), "the earlier version");
}

TEST_F(DownloadTargetKindsTest, NamesThatLeaveTheirFolderAreRefusedForBothKinds) {
  const std::string md5 = Store("must stay inside");
  const std::string outside = dir.MakeDir("outside");
  std::filesystem::create_directory_symlink(outside, root + "/link");
  std::filesystem::create_directory_symlink(outside, chosen + "/link");
  const struct {
    const char* name;
    const char* relative;
    const char* file_name;  // when not the last component
  } cases[] = {
      {"a parent step", "../outside/escape.txt", nullptr},
      {"a parent step further down", "a/../../outside/escape.txt", nullptr},
      {"a name holding a slash", "a/escape.txt", "a/escape.txt"},
      {"the name is a parent step", "..", nullptr},
      {"a link on the way", "link/escape.txt", nullptr},
      {"a link on the way to a new folder", "link/new/escape.txt", nullptr},
  };
  for (const bool in_chosen : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (in_chosen ? " (chosen folder)" : " (backup folder)"));
      TDownloadFileInfo task = in_chosen ? ChosenTask(c.relative, md5) : Task(c.relative, md5);
      if (c.file_name != nullptr) task.FileName = c.file_name;
      DownloadFileWorker(*ctx, task);
      EXPECT_TRUE(std::filesystem::is_empty(outside));
      EXPECT_FALSE(std::filesystem::exists(dir.PathOf("escape.txt")));
    }
  }
  EXPECT_EQ(TreeOf(root), std::vector<std::string>{"link"});
  EXPECT_EQ(TreeOf(chosen), std::vector<std::string>{"link"});
  EXPECT_EQ(engine.DownloadFileList.Count(), 0);
  EXPECT_EQ(Events(), 0);
}

TEST_F(DownloadTargetKindsTest, TheRuleNamesTheFolderEachKindIsReachedFrom) {
  const struct {
    const char* name;
    TDownloadFileInfo task;
    std::string root;
  } cases[] = {
      {"in the backup folder", Task("a/file.txt", "x"), root},
      {"in the chosen folder", ChosenTask("a/file.txt", "x"), chosen},
      {"a chosen folder named relatively", [&] {
         TDownloadFileInfo task = ChosenTask("file.txt", "x");
         task.ChosenFolder = "Restore";
         task.FullFilename = "Restore/file.txt";
         return task;
       }(), ""},
      {"outside both", [&] {
         TDownloadFileInfo task = Task("file.txt", "x");
         task.FullFilename = dir.PathOf("elsewhere/file.txt");
         return task;
       }(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DownloadRootOf(*db, c.task), c.root) << c.name;
}

}  // namespace
}  // namespace vh::sync::test
