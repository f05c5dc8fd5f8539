#include "sync/deleted_elsewhere.h"

#include <unistd.h>

#include <optional>

#include "base/digest.h"
#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/simple_sync_worker.h"

namespace vh::sync {
namespace {

constexpr const char* kTag = "DeletedElsewhere";

void KeepEdit(WorkerContext& ctx, const LocalCopy& copy) {
  base::WriteErrorLog(kTag, "Kept " + copy.path + ", deleted elsewhere: its content changed here");
  QueueUploadFile(ctx, copy.path);
}

}  // namespace

bool RemoveDeletedElsewhere(WorkerContext& ctx, const LocalCopy& copy) {
  const std::optional<std::string> md5 = ReadableContentMD5(copy.path);
  if (!md5) return false;
  const bool stored =
      *md5 == copy.indexed_md5 || CheckLocalFileIsUpload(ctx, copy.folderid, copy.name, *md5);
  if (ctx.stop.stop_requested()) return false;  // no answer: nothing decided
  if (!stored) {
    KeepEdit(ctx, copy);
    return false;
  }
  // Read again just before deleting: a change made while the service was asked is an edit.
  if (base::MD5File(copy.path) != *md5) {
    KeepEdit(ctx, copy);
    return false;
  }
  if (unlink(copy.path.c_str()) != 0) {
    base::WriteErrorLog(kTag, "Cannot delete " + copy.path);
    return false;
  }
  ++ctx.engine.nDeleteFileCount;
  return true;
}

}  // namespace vh::sync
