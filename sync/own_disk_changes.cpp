/*
 * Makes folders on disk under a mark that sets them apart as the client's own change:
 * MakeFolderAsOwn lists the missing folders, marks them through MarkOwn and makes them while the
 * guard lives.
 */
#include "sync/own_disk_changes.h"

#include "base/error_log.h"
#include "base/paths.h"
#include "watch/backup_entries.h"
#include "watch/file_ops.h"
#include "watch/index_lookup.h"

namespace vh::sync {

watch::OwnChanges::Guard MarkOwn(WorkerContext& ctx, std::vector<std::string> paths,
                                 watch::OwnChanges::Reach reach) {
  return ctx.own_changes ? ctx.own_changes->Mark(std::move(paths), reach)
                         : watch::OwnChanges::Guard(nullptr, {});
}

bool MakeFolderAsOwn(WorkerContext& ctx, const std::string& path, const char* tag) {
  std::vector<std::string> made;
  // Climbs until an existing folder, "/" or an empty path: for /a/b/c with only /a present, made
  // holds /a/b/c then /a/b.
  for (std::string folder = path; !folder.empty() && folder != "/" && !watch::IsDirectory(folder);
       folder = base::ParentOf(folder))
    made.push_back(folder);
  auto mark = MarkOwn(ctx, std::move(made), watch::OwnChanges::Reach::kItselfOnly);
  // Made from the backup folder's root without following a link on the way.
  if (watch::MakeFoldersBelow(watch::BackupRootOf(ctx.db, path), path).Ok()) return true;
  base::WriteErrorLog(tag, "Cannot create the folder " + path);
  return false;
}

}  // namespace vh::sync
