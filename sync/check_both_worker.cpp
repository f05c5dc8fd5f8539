#include "sync/check_both_worker.h"

#include <utility>

#include "sync/change_queueing.h"
#include "sync/simple_sync_worker.h"
#include "sync/worker_frame.h"
#include "watch/index_lookup.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

// Counts the task as compared on every way out.
struct ComparedCount {
  TaskEngine& engine;
  ~ComparedCount() { engine.nCheckFileMD5Count.fetch_sub(1); }
};

}  // namespace

void CheckBothFileWorker(WorkerContext& ctx, TCheckBothFileInfo task) {
  // Declared first, so the slot its dispatcher took goes back last of all.
  const WorkerFrame frame(ctx.engine, ctx.engine.CheckBothFileSemaphore, WorkerCounting::kNone);
  const ComparedCount compared{ctx.engine};

  const std::string path = base::JoinPath(task.ParentDir, task.FileName);
  const std::optional<std::string> md5 = ReadableContentMD5(watch::BackupRootOf(ctx.db, path), path);
  if (!md5) return;
  if (*md5 == task.s3fileid) {
    // The version the index names is on disk here: should it go while the client is off, the
    // next start reads that as a deletion made here.
    ctx.db.Execute("update localsynchronize set local_path = ? where folderid = ? and filename = ?"
                   " and s3fileid = ? and version = ?",
                   {path, task.folderid, task.FileName, task.s3fileid, task.version});
    return;
  }

  TSimpleFileSynchronizeInfo differing = std::move(task);
  differing.LocalFileMD5 = *md5;
  differing.InTime = TaskTimeNow();
  differing.InCount = 0;
  // Its own dispatcher bounds how many files are settled at once.
  ctx.engine.SimpleFileSynchronizeList.Append(std::move(differing));
}

}  // namespace vh::sync
