/*
 * Decides whether a local file whose name the service deleted goes or stays. It reads the content
 * identity, matches it against the indexed one or the service's stored versions, and rereads it
 * before deleting. A content the service never saw is logged and queued for upload.
 */
#include "sync/deleted_elsewhere.h"

#include <optional>

#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/simple_sync_worker.h"
#include "watch/backup_entries.h"
#include "watch/index_lookup.h"

namespace vh::sync {
namespace {

constexpr const char* kTag = "DeletedElsewhere";

// QueueUploadFile does nothing more when the file is already queued.
void KeepEdit(WorkerContext& ctx, const LocalCopy& copy) {
  base::WriteErrorLog(kTag, "Kept " + copy.path + ", deleted elsewhere: its content changed here");
  QueueUploadFile(ctx, copy.path);
}

}  // namespace

bool RemoveDeletedElsewhere(WorkerContext& ctx, const LocalCopy& copy) {
  const std::string root = watch::BackupRootOf(ctx.db, copy.path);
  const std::optional<std::string> md5 = ReadableContentMD5(root, copy.path);
  // Unreadable content decides nothing: the file stays and no upload is queued.
  if (!md5) return false;
  const bool stored =
      *md5 == copy.indexed_md5 || CheckLocalFileIsUpload(ctx, copy.folderid, copy.name, *md5);
  // Checked after the service call, whose result a stop leaves undecided.
  if (ctx.stop.stop_requested()) return false;  // no answer: nothing decided
  if (!stored) {
    KeepEdit(ctx, copy);
    return false;
  }
  // Read again just before deleting: a change made while the service was asked is an edit.
  if (watch::ContentMD5Below(root, copy.path) != *md5) {
    KeepEdit(ctx, copy);
    return false;
  }
  if (!watch::DeleteFileBelow(root, copy.path)) {
    base::WriteErrorLog(kTag, "Cannot delete " + copy.path);
    return false;
  }
  ++ctx.engine.nDeleteFileCount;
  return true;
}

}  // namespace vh::sync
