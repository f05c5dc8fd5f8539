#include "sync/upload_worker.h"

#include <filesystem>

#include "platform/stoppable_thread.h"
#include "storage/digest.h"
#include "store/error_log.h"
#include "sync/folder_id_wait.h"
#include "sync/upload_report.h"
#include "sync/upload_store.h"
#include "watch/entry_kinds.h"
#include "watch/file_ops.h"
#include "watch/paths.h"
#include "web/account.h"
#include "web/web_request.h"

namespace vh::sync {
namespace {

// Closes the busy mark and announces the path on every way out of the task.
struct TaskEnd {
  WorkerContext& ctx;
  TUploadFileInfo& task;
  const std::string& path;
  ~TaskEnd() {
    task.HMutex.reset();
    ctx.notifier.ItemUpdated(path);
  }
};

// False when the file vanished meanwhile or the stop came first.
bool WaitUntilNotInUse(WorkerContext& ctx, const std::string& path) {
  while (watch::IsFileInUse(path)) {
    if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) return false;
    if (!watch::IsRegularFile(path)) return false;
  }
  return watch::IsRegularFile(path) && !ctx.stop.stop_requested();
}

bool IsRefusedByQuota(WorkerContext& ctx, std::int64_t size) {
  const std::string user_space = ctx.user_space ? ctx.user_space() : std::string();
  return web::CheckStorageQuota(size, user_space, ctx.total_use_size.load(), ctx.show_low_space,
                                ctx.warn);
}

// The file is in the index of its folder with exactly this content.
bool IsIndexedWithContent(WorkerContext& ctx, const TUploadFileInfo& task, const std::string& md5) {
  return ctx.db
             .Query("select localsynchronize.* from localsynchronize,folderlist where "
                    "localsynchronize.folderid = folderlist.folderid and "
                    "folderlist.local_path=? and localsynchronize.filename = ? and "
                    "localsynchronize.s3fileid = ?",
                    {task.ParentDir, task.FileName, md5})
             .Count() > 0;
}

enum class Identified { kReady, kEnd };

// Waits for the file, identifies its content and makes sure the service stores it. Repeats when
// the file changed while it was being stored.
Identified IdentifyAndStore(WorkerContext& ctx, TUploadFileInfo& task, const std::string& path,
                            ContentToStore& content) {
  for (;;) {
    task.Status = "WaitForFileInUse....";
    if (!WaitUntilNotInUse(ctx, path)) return Identified::kEnd;
    content = {path, task.FileName, storage::MD5File(path), watch::GetFileSize64(path)};
    if (content.size < 0) return Identified::kEnd;  // vanished
    if (IsRefusedByQuota(ctx, content.size)) return Identified::kEnd;
    if (content.md5 == storage::kEmptyContentMD5 && content.size > 0) {
      // The digest of no bytes for a file with bytes: it could not be read. Reporting it would
      // tell every other computer the file is empty.
      store::WriteErrorLog("UploadFileWorker", "cannot read " + path);
      return Identified::kEnd;
    }
    if (content.md5 == storage::kEmptyContentMD5 || content.size <= 0)
      return Identified::kReady;  // nothing to store, only to report
    if (IsIndexedWithContent(ctx, task, content.md5)) return Identified::kEnd;
    if (CheckWebSameFile(ctx, content.md5)) return Identified::kReady;
    if (ctx.stop.stop_requested()) return Identified::kEnd;
    switch (StoreContent(ctx, content)) {
      case StoreResult::kStored: return Identified::kReady;
      case StoreResult::kChanged: continue;
      case StoreResult::kFailed:
      case StoreResult::kStopped: return Identified::kEnd;
    }
  }
}

}  // namespace

bool CheckWebSameFile(WorkerContext& ctx, const std::string& md5) {
  const std::string user = std::to_string(ctx.userid);
  return web::PostUntilDecided(ctx.web, kSameFilePath, {"userid=" + user, "s3fileid=" + md5},
                               user + md5, ctx.password_digest, ctx.repeat_time, ctx.stop);
}

void UploadFileWorker(WorkerContext& ctx, TUploadFileInfo task) {
  const std::string path = watch::JoinPath(task.ParentDir, task.FileName);
  const TaskEnd end{ctx, task, path};
  if (task.FileName.empty()) {
    ctx.db.Execute("delete from localsynchronize where filename = '' or filename is null");
    return;
  }
  ctx.notifier.ItemUpdated(path);
  if (!watch::IsRegularFile(path)) return;

  ContentToStore content;
  if (IdentifyAndStore(ctx, task, path, content) != Identified::kReady) return;

  // A folder that no task will create any more is queued for creation here, so the upload
  // neither waits for ever nor is lost.
  const std::string folder_id =
      WaitForFolderId(ctx, task.ParentDir, WhenNoIdCanCome::kCreateIfThere,
                      [&path] { return watch::IsRegularFile(path); });
  UploadReportInfo report{task.ParentDir, task.FileName, folder_id, content.md5, content.size, 1};
  if (report.folder_id.empty()) return;
  auto row = ctx.db.Query("select * from localsynchronize where folderid=? and filename=?",
                          {report.folder_id, task.FileName});
  if (row.Count() > 0) {
    report.version = row.AsInt("version");
    if (row.AsString("s3fileid") == storage::MD5File(path)) return;  // the service has it so
  }
  task.Status = "UploadFileInfoToWeb....";
  ReportUploadedFile(ctx, report);
}

}  // namespace vh::sync
