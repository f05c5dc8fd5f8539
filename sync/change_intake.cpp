#include "sync/change_intake.h"

#include <sys/stat.h>

#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "watch/entry_kinds.h"
#include "watch/index_lookup.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

using watch::TFileOperation;

bool Ignored(const std::string& path) { return watch::IsIgnoredName(base::NameOf(path)); }

bool Missing(const std::string& path) {
  struct stat info{};
  return lstat(path.c_str(), &info) != 0;
}

// The item at `path` is gone from this name.
void QueueGone(WorkerContext& ctx, const std::string& path) {
  if (watch::IsActiveFolderPath(ctx.db, path))
    QueueDeleteFolder(ctx, path);
  else
    QueueDeleteFile(ctx, path);
}

void Renamed(WorkerContext& ctx, const std::string& old_path, const std::string& new_path) {
  const bool old_ignored = Ignored(old_path), new_ignored = Ignored(new_path);
  if (new_ignored) {
    // Moved aside under an ignored name (editors keep a backup so): the old name is gone.
    if (!old_ignored) QueueGone(ctx, old_path);
    return;
  }
  const watch::EntryKind kind = watch::GetPathKind(new_path);
  if (!old_ignored && Missing(new_path)) {
    // Renamed on (or removed) before this event was read: the old name is gone all the same,
    // and the next event carries the entry on from the new name.
    if (!TakeOwnRename(ctx, old_path, new_path)) QueueGone(ctx, old_path);
    return;
  }
  if (old_ignored) {
    // A save through a temporary file ends in this rename: the new content must go up.
    if (kind == watch::kKindFile) QueueUploadFile(ctx, new_path);
    if (kind == watch::kKindFolder) QueueNewTree(ctx, new_path);
    return;
  }
  if (kind == watch::kKindFolder) {
    // The rename request names no parent, so a move to another parent is sent as the deletion
    // of the old folder and the creation of the new one.
    if (base::ParentOf(old_path) == base::ParentOf(new_path)) {
      QueueRenameFolder(ctx, old_path, new_path);
    } else {
      QueueDeleteFolder(ctx, old_path);
      QueueNewTree(ctx, new_path);
    }
    return;
  }
  if (kind != watch::kKindFile) return;
  if (base::ParentOf(old_path) != base::ParentOf(new_path)) {
    // The rename request names one folder only: the old name goes as a deletion in its own
    // folder, the file arrives in the new one as an upload.
    QueueDeleteFile(ctx, old_path);
    QueueUploadFile(ctx, new_path);
    return;
  }
  // The service learns the old name's disappearance from the rename; the new name is uploaded
  // at once so that other computers get the file under it.
  if (QueueRenameFile(ctx, old_path, new_path)) QueueUploadFile(ctx, new_path);
}

}  // namespace

void InsertDatabase(WorkerContext& ctx, TFileOperation operation, const std::string& file_name1,
                    const std::string& file_name2) {
  if (file_name1.empty()) return;
  if (base::TraceLogEnabled())
    base::WriteTraceLog("Intake", std::to_string(static_cast<int>(operation)) + " " + file_name1 +
                                       (file_name2.empty() ? "" : " -> " + file_name2));
  switch (operation) {
    case TFileOperation::foAdded:
      if (Ignored(file_name1)) return;
      switch (watch::GetPathKind(file_name1)) {
        case watch::kKindFolder:
          QueueCreateFolder(ctx, file_name1);
          break;
        case watch::kKindFile:
          QueueUploadFile(ctx, file_name1);
          break;
        default:
          break;
      }
      return;
    case TFileOperation::foRemoved:
      if (!Ignored(file_name1)) QueueGone(ctx, file_name1);
      return;
    case TFileOperation::foModified:
      if (!Ignored(file_name1) && watch::GetPathKind(file_name1) == watch::kKindFile)
        QueueUploadFile(ctx, file_name1);
      return;
    case TFileOperation::foRenamed:
      if (!file_name2.empty()) Renamed(ctx, file_name1, file_name2);
      return;
  }
}

}  // namespace vh::sync
