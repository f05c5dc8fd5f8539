#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/busy_marks.h"
#include "protocol/endpoints.h"
#include "platform/shell_notifier.h"
#include "base/base64.h"
#include "base/cipher.h"
#include "base/digest.h"
#include "objectstore/s3_storage.h"
#include "store/config.h"
#include "store/database.h"
#include "store/schema.h"
#include "sync/task_engine.h"
#include "sync/upload_report.h"
#include "sync/worker_context.h"
#include "tests/support/service_fixture.h"
#include "tests/support/temp_dir.h"
#include "web/account.h"
#include "web/signature.h"
#include "web/web_context.h"
#include "web/web_request.h"

namespace vh::sync::testing {

using protocol::kDeleteFilePath;
using protocol::kRenameFilePath;
using protocol::kUploadReportPath;

// Counts announcements and lets a test wait for the first one of a path.
class WaitableNotifier final : public platform::ShellNotifier {
 public:
  void ItemUpdated(const std::string& path) override {
    {
      std::lock_guard lock(mutex_);
      paths_.push_back(path);
    }
    changed_.notify_all();
  }
  bool WaitFor(const std::string& path) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const auto& p : paths_)
        if (p == path) return true;
      return false;
    });
  }
  int CountOf(const std::string& path) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& p : paths_) n += p == path;
    return n;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> paths_;
};

// Everything an upload worker reaches, on a real main database in a temporary data folder and a
// backup folder bound to `folder_id`. The service's address and the account are the caller's.
struct UploadWorld {
  UploadWorld(const std::string& base_url, const std::string& ca_file, const std::string& s3_url,
              std::string public_key = "K", std::string private_key = "S")
      : db(store::OpenMainDatabase(data.Path())),
        s3(std::move(public_key), std::move(private_key), S3Env(s3_url, ca_file)) {
    web.base_url = base_url;
    web.ca_file = ca_file;
    web.config_path = data.PathOf(store::kConfigFileName);
    web.machine_key = [] { return std::string("0A1B2C3D"); };
    folder = backup.MakeDir("Backup");
  }

  objectstore::S3Environment S3Env(const std::string& s3_url, const std::string& ca_file) {
    objectstore::S3Environment env;
    env.endpoint = s3_url;
    env.ca_file = ca_file;
    env.config_path = data.PathOf(store::kConfigFileName);
    env.machine_key = [] { return std::string("0A1B2C3D"); };
    env.read_timeout = std::chrono::seconds(20);
    return env;
  }

  // Binds the backup folder as a root of this computer in the local index.
  void BindFolder(const std::string& id) {
    folder_id = id;
    db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,pcid)"
                " values(?,?,'','Backup',?,'A',?)",
                {userid, id, folder, pcid});
    db->Execute("insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(?,?,?,?)",
                {userid, folder, id, pcid});
  }

  WorkerContext Context() {
    return WorkerContext{
        .engine = engine,
        .db = *db,
        .s3 = s3,
        .web = web,
        .marks = marks,
        .notifier = notifier,
        .userid = userid,
        .pcid = pcid,
        .user_name = user_name,
        .password_digest = password_digest,
        .computer_name = "PC",
        .cache_dir = data.PathOf("cache"),
        .bucket = "vadire",
        .user_space = [this] {
          if (on_quota_check) on_quota_check();
          std::lock_guard lock(mutex);
          return user_space;
        },
        .total_use_size = total_use,
        .show_low_space = show_low_space,
        .show_local_free_space_upload = show_free_upload,
        .show_local_free_space_download = show_free_download,
        .warn = [this](const std::string& caption, const std::string& text) {
          std::lock_guard lock(mutex);
          warnings.push_back(caption + "|" + text);
        },
        .repeat_time = std::chrono::milliseconds(20),
        .stop = {},
    };
  }

  // A task for a file of the backup folder, holding the file's busy mark as producers do.
  TUploadFileInfo Task(const std::string& name) {
    TUploadFileInfo task;
    task.FileName = name;
    task.ParentDir = folder;
    task.HMutex = marks.Create(folder + "/" + name);
    return task;
  }

  std::string Write(const std::string& name, const std::string& content) {
    return backup.WriteFile("Backup/" + name, content);
  }

  int Rows(const std::string& sql, const store::Params& params = {}) {
    return db->Query(sql, params).Count();
  }

  std::vector<std::string> Warnings() {
    std::lock_guard lock(mutex);
    return warnings;
  }

  test::TempDir data;    // Vanehold.db, cache, busy marks
  test::TempDir backup;  // the backup folder lives below
  std::string folder;
  std::string folder_id;
  std::int64_t userid = 0;
  std::int64_t pcid = 0;
  std::string user_name;
  std::string password_digest;

  std::mutex mutex;
  std::string user_space = "10";
  std::vector<std::string> warnings;
  // Runs when the worker reads the quota, i.e. just after it identified the file's content.
  std::function<void()> on_quota_check;
  std::atomic<std::int64_t> total_use{0};
  std::atomic<bool> show_low_space{true}, show_free_upload{true}, show_free_download{true};

  std::unique_ptr<store::Database> db;
  objectstore::TS3Storage s3;
  web::WebContext web;
  WaitableNotifier notifier;
  platform::BusyMarks marks{notifier, data.PathOf("busy")};
  TaskEngine engine;
};

// A registered account on the real stand-in service, with the account's default backup folder
// bound in a fresh local world.
class RegisteredWorldTest : public ::testing::Test {
 protected:
  static constexpr const char* kAccountEmail = "anna@example.com";

  void SetUp() override {
    web::WebContext registration{service.Url(), service.CertPath(), scratch.PathOf("VHConfig.ini"), {}};
    ASSERT_EQ(web::CreateUser(registration, kAccountEmail, "Anna", "pw", "PC", account, {}), 1);
    world = std::make_unique<UploadWorld>(service.Url(), service.CertPath(), service.S3Url(),
                                          account.public_key, account.private_key);
    world->userid = account.account_number;
    world->pcid = account.computer_number;
    world->user_name = kAccountEmail;
    world->password_digest = base::MD5Text("pw");
    state = store::Database::Open(service.DataDir() + "/service.db", "");
    const std::string root = state->QueryText("SELECT folder_id FROM folders WHERE account_id = ?",
                                              {account.account_number});
    ASSERT_FALSE(root.empty());
    world->BindFolder(root);
  }

  // An upload report for `name` in the folder `folder` (the backup folder when empty) as this
  // computer's client would send it; the reply's lines.
  std::vector<std::string> ReportUpload(const std::string& name, const std::string& md5,
                                        const std::string& version, const std::string& size,
                                        std::string folder = {}) {
    if (folder.empty()) folder = world->folder_id;
    const std::string user = std::to_string(account.account_number);
    const std::string pc = std::to_string(account.computer_number);
    const std::string date = web::DateTextNow();
    std::vector<std::string> lines;
    web::PostToWeb(world->web, kUploadReportPath, date,
                   web::RequestSignature(user + folder + md5 + pc + version + size, date,
                                         world->password_digest),
                   {"userid=" + user, "folderid=" + folder, "s3fileid=" + md5,
                    "filename=" + base::Base64Encode(name), "pcid=" + pc, "version=" + version,
                    "size=" + size},
                   lines);
    return lines;
  }

  // Makes `content` a version of `name` on the service, reported as holding `version_held`.
  void StoreVersion(const std::string& name, const std::string& content, int version_held,
                    const std::string& folder = {}) {
    const std::vector<std::string> lines =
        ReportUpload(name, base::MD5Hex(content), std::to_string(version_held),
                     std::to_string(content.size()), folder);
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(lines[0] == "1" || lines[0] == "5") << lines[0];
  }

  // Puts `content` in the object store as an upload would, so that a download can fetch it.
  void StoreObject(const std::string& content) {
    const std::string plain = scratch.WriteFile("plain", content);
    const std::string object = scratch.PathOf("object");
    base::EncryptFile(plain, base::FileKeyOf(kAccountEmail), object, base::KeyType::Aes256);
    ASSERT_EQ(world->s3.PutS3Object("vadire",
                                    std::to_string(account.account_number) + "_" + base::MD5Hex(content),
                                    object, true),
              200);
  }

  // How many requests of that path the service has answered.
  int RequestsOf(const std::string& path) {
    std::istringstream log(test::TempDir::ReadFile(service.DataDir() + "/service.log"));
    int n = 0;
    for (std::string line; std::getline(log, line);) n += line.find(path) != std::string::npos;
    return n;
  }

  test::ServiceProcess service;
  test::TempDir scratch;
  web::AccountInfo account;
  std::unique_ptr<UploadWorld> world;
  std::unique_ptr<store::Database> state;  // the service's own database
};

}  // namespace vh::sync::testing
