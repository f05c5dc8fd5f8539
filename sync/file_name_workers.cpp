#include "sync/file_name_workers.h"

#include <filesystem>
#include <optional>

#include "platform/stoppable_thread.h"
#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/local_scan.h"
#include "watch/file_ops.h"
#include "base/paths.h"
#include "web/file_calls.h"

namespace vh::sync {
namespace {

// The index row of a file: what the service was last told about it.
struct IndexedFile {
  std::string folder_id;
  std::string content_id;
  std::int64_t size = 0;
  std::int64_t version = 0;
};

std::optional<IndexedFile> FindIndexedFile(WorkerContext& ctx, const std::string& parent_dir,
                                           const std::string& name) {
  store::ResultTable row = FindFileRow(ctx.db, parent_dir, name);
  if (row.Count() == 0) return std::nullopt;
  return IndexedFile{row.AsString("folderid"), row.AsString("s3fileid"), row.AsInt("filesize"),
                     row.AsInt("version")};
}

// The path of the folder that holds the name in the index now. Where the change was seen, unless
// the index no longer has the name there while the folder it was seen in has moved: the folder
// was renamed or moved after the change (the index may also lag behind the disk, so a path that
// still holds the name wins).
std::string CurrentFolderPath(WorkerContext& ctx, const std::string& folder_id,
                              const std::string& seen_at, const std::string& name) {
  if (folder_id.empty() || FindFileRow(ctx.db, seen_at, name).Count() > 0) return seen_at;
  const std::string now =
      ctx.db.QueryText("select local_path from folderlist where folderid = ?", {folder_id});
  return now.empty() ? seen_at : now;
}

// Tells whether the name is still gone once the worker's pause is over. Programs that save by
// moving the file aside (to a backup name) or deleting it, then writing it anew, have it back by
// then, and reporting it gone would make the other computers delete a file that exists (its
// upload, queued by change intake, follows).
bool StillGone(const std::string& path) { return !watch::IsRegularFile(path); }

}  // namespace

void RenameFileWorker(WorkerContext& ctx, TRenameFileInfo task) {
  RenameFileWorker(ctx, std::move(task), kNameSettleTime);
}

void RenameFileWorker(WorkerContext& ctx, TRenameFileInfo task, std::chrono::milliseconds settle) {
  if (!platform::SleepFor(ctx.stop, settle)) return;
  task.ParentDir = CurrentFolderPath(ctx, task.folderid, task.ParentDir, task.OldFileName);
  if (!StillGone(base::JoinPath(task.ParentDir, task.OldFileName))) return;
  const std::optional<IndexedFile> file = FindIndexedFile(ctx, task.ParentDir, task.OldFileName);
  if (!file) {  // never uploaded: the service does not know the name
    base::WriteTraceLog("RenameFileWorker", "not indexed, nothing sent: " + task.OldFileName);
    return;
  }
  // The version this computer last had goes with it, so that a newer one made elsewhere
  // meanwhile is kept.
  if (!web::ReportFileRenamed(ctx.ServiceCaller(), {file->folder_id, task.OldFileName, file->version},
                              ctx.repeat_time))
    return;
  ctx.db.Execute("delete from localsynchronize where folderid = ? and filename = ?",
                 {file->folder_id, task.OldFileName});
  ++ctx.engine.nRenameFileCount;
  // The content is stored already, so this upload costs one question; without it other
  // computers would only see the file vanish until its next edit.
  QueueUploadFile(ctx, base::JoinPath(task.ParentDir, task.NewFileName));
}

void DeleteFileWorker(WorkerContext& ctx, TDeleteFileInfo task) {
  DeleteFileWorker(ctx, std::move(task), kNameSettleTime);
}

void DeleteFileWorker(WorkerContext& ctx, TDeleteFileInfo task, std::chrono::milliseconds settle) {
  // A name the index does not hold has nothing to tell the service, and no pause is taken for
  // it: a deleted folder's hundreds of files, each pausing in turn, held the deletions queued
  // behind them for minutes. A file whose upload is still under way is followed up by it.
  if (!FindIndexedFile(ctx, CurrentFolderPath(ctx, task.folderid, task.ParentDir, task.FileName), task.FileName)) {
    base::WriteTraceLog("DeleteFileWorker",
                        "not indexed, nothing sent: " + base::JoinPath(task.ParentDir, task.FileName));
    return;
  }
  if (!platform::SleepFor(ctx.stop, settle)) return;
  task.ParentDir = CurrentFolderPath(ctx, task.folderid, task.ParentDir, task.FileName);
  const std::string path = base::JoinPath(task.ParentDir, task.FileName);
  if (!StillGone(path)) return;
  const std::optional<IndexedFile> file = FindIndexedFile(ctx, task.ParentDir, task.FileName);
  if (!file) {
    base::WriteTraceLog("DeleteFileWorker", "not indexed, nothing sent: " + path);
    return;
  }
  if (!web::ReportFileDeleted(ctx.ServiceCaller(), {file->folder_id, task.FileName, file->version},
                             ctx.repeat_time))
    return;
  try {
    store::Transaction transaction(ctx.db);
    ctx.db.Execute("delete from localsynchronize where folderid = ? and filename = ?",
                   {file->folder_id, task.FileName});
    ctx.db.Execute(
        "insert into operationlog(userid,logtype,proid,selfid,logname,act,filesize,pcid,local_path)"
        " values(?,'file',?,?,?,'Delete',?,?,?)",
        {ctx.userid, file->folder_id, file->content_id, task.FileName, file->size, ctx.pcid, path});
    transaction.Commit();
  } catch (const store::DatabaseError& e) {
    base::WriteErrorLog("DeleteFileWorker", e.what());
    return;
  }
  ++ctx.engine.nDeleteFileCount;
}

}  // namespace vh::sync
