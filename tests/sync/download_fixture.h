/*
 * Fixture for download-worker tests. It registers an account with the test service and builds S3
 * storage against it, plus a main database with one backup folder in localwatcherfolderlist and
 * folderlist. It also builds a WorkerContext bound by reference to its own members. Members are
 * initialised in declaration order, so dir exists before root and marks, and the constructor body
 * builds ctx only after db and s3 are set. Helpers encrypt content the way an upload does and
 * store it as "<account number>_<md5>". They also add index rows, build download tasks, and read
 * back the operation-log count and the backup folder tree.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "base/cipher.h"
#include "base/digest.h"
#include "base/paths.h"
#include "objectstore/s3_storage.h"
#include "platform/busy_marks.h"
#include "platform/shell_notifier.h"
#include "store/schema.h"
#include "sync/task_engine.h"
#include "sync/task_records.h"
#include "sync/worker_context.h"
#include "tests/support/service_fixture.h"
#include "tests/support/temp_dir.h"
#include "web/account.h"

namespace vh::sync::test {

using vh::test::TempDir;

inline constexpr const char* kUser = "anna@example.com";
inline constexpr const char* kFolderId = "F1";
// Index rows and tasks carry pcid 7 while the context runs as pcid 3, so downloaded versions read
// as made on another computer.
inline constexpr std::int64_t kMakerPc = 7;

// One signed-up account on the real stand-in, a real main database with one bound backup
// folder, and the context a download worker runs with.
class DownloadWorkerTest : public ::testing::Test {
 protected:
  DownloadWorkerTest() {
    dir.MakeDir("app/cache");
    // CreateUser returns 1 on success. Anything else throws, so no test runs without an account.
    if (web::CreateUser(WebContext(), kUser, "Anna", "pw1", "PC", account, {}) != 1)
      throw std::runtime_error("cannot register the test account");
    s3 = std::make_unique<objectstore::TS3Storage>(account.public_key, account.private_key,
                                                   EnvironmentFor(service.S3Url()));
    db = store::OpenMainDatabase(dir.MakeDir("app"));
    // Built here rather than as a member initialiser because the context binds *db and *s3, which
    // exist only from the lines above.
    ctx = ContextWith(*s3);
    // The folder row's pcid 3 matches the context's pcid.
    db->Execute("insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(?,?,?,?)",
                {account.account_number, root, kFolderId, std::int64_t{3}});
    db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path) "
                "values(?,?,'0','Backup',?)",
                {account.account_number, kFolderId, root});
  }

  web::WebContext WebContext() const {
    return {service.Url(), service.CertPath(), dir.PathOf("VHConfig.ini"), {}};
  }
  objectstore::S3Environment EnvironmentFor(const std::string& endpoint) {
    objectstore::S3Environment env;
    env.endpoint = endpoint;
    env.ca_file = service.CertPath();
    env.config_path = dir.PathOf("VHConfig.ini");
    env.machine_key = [] { return std::string("0A1B2C3D"); };
    env.read_timeout = std::chrono::seconds(20);
    // All storages and contexts share one stop source, so request_stop ends every transfer a test
    // started.
    env.stop = stop.get_token();
    return env;
  }
  // The context the worker runs with, fetching through `storage`.
  std::unique_ptr<WorkerContext> ContextWith(objectstore::TS3Storage& storage) {
    // The context holds references to engine, db, marks, notifier and the counters, so it must not
    // outlive the fixture. Calling this again swaps the storage a test fetches through.
    return std::make_unique<WorkerContext>(WorkerContext{
        .engine = engine,
        .db = *db,
        .s3 = storage,
        .web = WebContext(),
        .marks = marks,
        .notifier = notifier,
        .userid = account.account_number,
        .pcid = 3,
        .user_name = kUser,
        .password_digest = {},
        .computer_name = "PC",
        .cache_dir = dir.PathOf("app/cache"),
        .user_space = [] { return std::string("5"); },
        .total_use_size = total_use_size,
        .show_low_space = show_low_space,
        .show_local_free_space_upload = show_upload_space,
        .show_local_free_space_download = show_download_space,
        .warn =
            [this](const std::string& caption, const std::string& text) {
              std::lock_guard lock(warnings_mutex);
              warnings.push_back(caption + "|" + text);
            },
        .repeat_time = std::chrono::milliseconds(1),
        .stop = stop.get_token(),
        .service_reachable =
            [this](std::stop_token) {
              // std::exchange clears the hook before calling it, so it runs on the first
              // reachability check only.
              if (while_content_arrives) std::exchange(while_content_arrives, nullptr)();
              return true;
            },
        .free_space = {},
        .reachable_pause = std::chrono::milliseconds(1),
        .free_space_pause = std::chrono::milliseconds(1),
    });
  }

  // The stored object for `plain`, encrypted the way an upload does.
  std::string ObjectOf(const std::string& plain) {
    const std::string source = scratch.WriteFile("plain", plain);
    // Encrypts with AES-256 under the key FileKeyOf derives from the user name. The ciphertext is
    // read back as the object bytes.
    base::EncryptFile(source, base::FileKeyOf(kUser), scratch.PathOf("object"), base::KeyType::Aes256);
    return TempDir::ReadFile(scratch.PathOf("object"));
  }
  // Stores `plain` the way an upload does; returns its content identity.
  std::string Store(const std::string& plain) {
    const std::string md5 = base::MD5Hex(plain);
    StoreObject(md5, ObjectOf(plain));
    return md5;
  }
  // Stores raw object bytes under the name of content `md5`.
  void StoreObject(const std::string& md5, const std::string& object_bytes) {
    const std::string object = scratch.WriteFile("object", object_bytes);
    // The put must return HTTP 200, and the object is stored under ObjectName(md5).
    EXPECT_EQ(s3->PutS3Object("vadire", ObjectName(md5), object, true), 200);
  }
  std::string ObjectName(const std::string& md5) const {
    // The object name is the account number, an underscore and the content's MD5 hex. The same
    // content under another account has a different name.
    return std::to_string(account.account_number) + "_" + md5;
  }
  void Index(const std::string& name, const std::string& s3fileid, std::int64_t version = 1,
             const std::string& act = "A") {
    // Rows start with an empty local_path and filesize 0, and carry kMakerPc as the maker.
    db->Execute("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,"
                "version,filesize,pcid) values(?,?,?,'',?,?,?,0,?)",
                {account.account_number, s3fileid, kFolderId, act, name, version, kMakerPc});
  }
  TDownloadFileInfo Task(const std::string& relative, const std::string& s3fileid) const {
    TDownloadFileInfo task;
    task.Userid = account.account_number;
    task.UserName = kUser;
    task.s3fileid = s3fileid;
    task.folderid = kFolderId;
    task.FullFilename = root + "/" + relative;
    // FileName is the last component of FullFilename, so "sub/a.txt" gives "a.txt".
    task.FileName = base::NameOf(task.FullFilename);
    task.version = 2;
    task.act = "E";
    task.lastmodifiedtime = "2024-03-04 05:06:07";
    task.pcid = kMakerPc;
    return task;
  }
  // Counts every operationlog row; the tests compare it to the number of completed downloads.
  int Events() { return db->Query("select * from operationlog").Count(); }
  // Every entry under the backup folder, relative, sorted (temporary files would show here).
  std::vector<std::string> Tree() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
      names.push_back(std::filesystem::relative(e.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  // Holds the plaintext and object files used to build uploads, apart from the backup folder that
  // Tree walks.
  TempDir scratch;
  vh::test::ServiceProcess service;
  web::AccountInfo account;
  std::string root = dir.MakeDir("Backup");
  std::unique_ptr<store::Database> db;
  std::unique_ptr<objectstore::TS3Storage> s3;
  TaskEngine engine;
  platform::NoopShellNotifier notifier;
  platform::BusyMarks marks{notifier, dir.MakeDir("busy")};
  std::atomic<std::int64_t> total_use_size{0};
  std::atomic<bool> show_low_space{true}, show_upload_space{true}, show_download_space{true};
  std::stop_source stop;
  std::unique_ptr<WorkerContext> ctx;
  std::mutex warnings_mutex;
  // Filled by the context's warn callback as "caption|text", guarded by warnings_mutex.
  std::vector<std::string> warnings;
  // Run once, when the download asks whether the service is reachable: after the task has
  // looked at its target and folder, before the content is fetched.
  std::function<void()> while_content_arrives;
};

}  // namespace vh::sync::test
