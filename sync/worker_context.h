#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "platform/busy_marks.h"
#include "platform/shell_notifier.h"
#include "objectstore/s3_storage.h"
#include "store/database.h"
#include "sync/task_engine.h"
#include "watch/own_changes.h"
#include "web/service_call.h"
#include "web/web_context.h"

namespace vh::sync {

// The caption of the warning shown when a transfer waits for disk space.
inline constexpr const char* kLowDiskCaption = "Vanehold - Low Disk Space";

// What every worker reaches of the controller. The controller fills it after sign-in; the
// references stay valid until shut-down has joined the workers.
struct WorkerContext {
  TaskEngine& engine;
  store::Database& db;  // the main database
  objectstore::TS3Storage& s3;
  web::WebContext web;
  platform::BusyMarks& marks;
  platform::ShellNotifier& notifier;

  std::int64_t userid = 0;
  std::int64_t pcid = 0;
  std::string user_name;
  std::string password_digest;  // signs requests; never logged
  std::string computer_name;
  std::string cache_dir;  // the data folder's "cache"
  std::string bucket = "vadire";

  // Account figures and the once-per-run message flags.
  std::function<std::string()> user_space;  // quota in GiB as text
  std::atomic<std::int64_t>& total_use_size;
  std::atomic<bool>& show_low_space;
  std::atomic<bool>& show_local_free_space_upload;
  std::atomic<bool>& show_local_free_space_download;
  // A warning box (caption, text), shown from the calling thread.
  std::function<void(const std::string&, const std::string&)> warn;

  // The paths the client is changing itself, passed over by change intake; none when null.
  watch::OwnChanges* own_changes = nullptr;

  std::chrono::milliseconds repeat_time{3000};  // nRepeatTime
  std::stop_token stop;                         // shut-down

  // Before a download fetches its content: is the service reachable? Unset counts as reachable.
  std::function<bool(std::stop_token)> service_reachable{};
  // Bytes free on the file system holding a path; -1 when unknown. Unset: GetFreeDiskSpace.
  std::function<std::int64_t(const std::string& path)> free_space{};
  std::chrono::milliseconds reachable_pause{1000};
  std::chrono::milliseconds free_space_pause{10000};

  // The account and computer as the typed calls of web/ take them.
  web::Caller ServiceCaller() const { return {web, userid, pcid, password_digest, stop}; }
};

}  // namespace vh::sync
