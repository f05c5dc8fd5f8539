#include "sync/simple_sync_worker.h"

#include <chrono>
#include <utility>

#include "platform/bounded_semaphore.h"
#include "base/digest.h"
#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/worker_frame.h"
#include "watch/backup_entries.h"
#include "watch/index_lookup.h"
#include "base/paths.h"
#include "web/file_calls.h"

namespace vh::sync {
namespace {

constexpr const char* kTag = "SimpleFileSynchronizeWorker";

// Both sides changed: the local content goes aside under a new name and up as a new file, and
// the indexed version comes down into the name. Without the move nothing is queued, since the
// download would overwrite content the service does not have.
void KeepBothVersions(WorkerContext& ctx, const TSimpleFileSynchronizeInfo& task,
                      const std::string& path) {
  const std::string aside = watch::RenameConflictFile(ctx.db, path, ctx.computer_name);
  if (aside.empty()) {
    base::WriteErrorLog(kTag, "Cannot move " + path +
                                   " aside; keeping it and not downloading the indexed version");
    return;
  }
  QueueUploadFile(ctx, base::JoinPath(task.ParentDir, base::NameOf(aside)));
  // The indexed version is not on disk at the name (an edit was, and is aside now): its download
  // is wanted there, not taken for one the user removed.
  ctx.db.Execute("update localsynchronize set local_path = '' where folderid = ? and filename = ?",
                 {task.folderid, task.FileName});
  QueueDownloadFile(ctx, task, path, {});
}

}  // namespace

bool CheckLocalFileIsUpload(WorkerContext& ctx, const std::string& folderid,
                            const std::string& filename, const std::string& md5) {
  return web::CheckContentKnown(ctx.ServiceCaller(), {folderid, filename, md5}, ctx.repeat_time).yes;
}

std::optional<std::string> ReadableContentMD5(const std::string& root, const std::string& path) {
  const platform::Beneath file = watch::OpenFileBelow(root, path);
  // Gone: the steps below then act on a missing file.
  if (file.problem == platform::BeneathProblem::kMissing) return std::string(base::kEmptyContentMD5);
  std::optional<std::string> md5 = file.Ok() ? base::MD5OfOpenFile(file.fd.Get()) : std::nullopt;
  if (!md5) base::WriteErrorLog(kTag, "Cannot read " + path);
  return md5;
}

void SynchronizeBothSides(WorkerContext& ctx, const TSimpleFileSynchronizeInfo& task) {
  const std::string path = base::JoinPath(task.ParentDir, task.FileName);
  const std::optional<std::string> md5 = ReadableContentMD5(watch::BackupRootOf(ctx.db, path), path);
  if (!md5) return;
  const bool known = CheckLocalFileIsUpload(ctx, task.folderid, task.FileName, *md5);
  // A question cut short by shut-down has no answer; "unknown" would move the file aside.
  if (ctx.stop.stop_requested()) return;
  if (known) {
    // An older version: the indexed one replaces it, but only while the file still holds it.
    QueueDownloadFile(ctx, task, path, *md5);
  } else if (task.pcid == ctx.pcid) {
    QueueUploadFile(ctx, base::JoinPath(task.ParentDir, task.FileName));  // a later edit of our own version
  } else {
    KeepBothVersions(ctx, task, path);
  }
}

void SimpleFileSynchronizeWorker(WorkerContext& ctx, TSimpleFileSynchronizeInfo task) {
  const WorkerFrame frame(ctx.engine, ctx.engine.SimpleFileSynchronizeSemaphore,
                          WorkerCounting::kNone);
  SynchronizeBothSides(ctx, task);
}

}  // namespace vh::sync
