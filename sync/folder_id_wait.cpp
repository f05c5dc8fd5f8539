/*
 * Polls the local index for a folder's id, pausing on the engine between looks. Once no task can
 * give the id, it either stops or queues the folder's creation and waits for the id that creation
 * stores.
 */
#include "sync/folder_id_wait.h"

#include "sync/change_queueing.h"
#include "watch/file_ops.h"
#include "watch/index_lookup.h"

namespace vh::sync {

std::string WaitForFolderId(WorkerContext& ctx, const std::string& path, WhenNoIdCanCome when,
                            const std::function<bool()>& still_wanted) {
  for (;;) {
    std::string id = watch::GetFolderIdByPath(ctx.db, path);
    if (!id.empty()) return id;
    if (!ctx.engine.FolderIdMayCome(path)) {
      // The last task that could give the id stores it before it ends: look once more.
      id = watch::GetFolderIdByPath(ctx.db, path);
      if (!id.empty()) return id;
      // A folder QueueUnknownFolder declines (gone from disk, outside a backup folder, or already
      // given an id) ends the wait; one it queues is waited for.
      if (when == WhenNoIdCanCome::kGiveUp || !QueueUnknownFolder(ctx, path)) return {};
    }
    if (!ctx.engine.WaitForFolderIds(ctx.stop, ctx.repeat_time)) return {};
    if (still_wanted && !still_wanted()) return {};
  }
}

bool QueueUnknownFolder(WorkerContext& ctx, const std::string& path) {
  if (!watch::IsDirectory(path) || !watch::IsInsideBackupFolder(ctx.db, path) ||
      !watch::GetFolderIdByPath(ctx.db, path).empty())
    return false;
  QueueNewTree(ctx, path);
  return true;
}

}  // namespace vh::sync
