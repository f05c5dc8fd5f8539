/*
 * Turns one full path into one queued task for each kind of change. Each routine splits the path
 * into entry name and parent folder, stamps a new guid and the current time, and appends to the
 * engine's matching list; file tasks also carry the parent's folder id, resolved from the index
 * when queued. Folder creation asks folderlist whether to create or revive. The two tree walks
 * read the disk and reuse the upload and create-folder routines. File renames first consume a
 * matching cannotrenamelist record.
 */
#include "sync/change_queueing.h"

#include <chrono>
#include <filesystem>

#include "sync/local_scan.h"
#include "watch/entry_kinds.h"
#include "watch/index_lookup.h"
#include "base/paths.h"

namespace vh::sync {

// Seconds with a fractional part; the system clock can be set back, so queue times need not rise.
double TaskTimeNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool QueueUploadFile(WorkerContext& ctx, const std::string& path) {
  // An empty result means a mark already exists for the path, so nothing is appended; otherwise
  // the mark is moved into the task (HMutex) and travels with it.
  auto mark = ctx.marks.CreateIfAbsent(path);
  if (!mark) return false;
  TUploadFileInfo task;
  task.guid = base::NewGuidText();
  task.FileName = base::NameOf(path);
  task.ParentDir = base::ParentOf(path);
  // The folder id is resolved from the parent path as the index has it at queue time.
  task.folderid = watch::GetFolderIdByPath(ctx.db, task.ParentDir);
  task.HMutex = std::move(*mark);
  task.InTime = TaskTimeNow();
  ctx.engine.UploadFileList.Append(std::move(task));
  ctx.notifier.ItemUpdated(path);
  return true;
}

// An empty folder id makes the three-argument form look the id up by the parent path.
void QueueDeleteFile(WorkerContext& ctx, const std::string& path) { QueueDeleteFile(ctx, path, {}); }

void QueueDeleteFile(WorkerContext& ctx, const std::string& path, const std::string& folder_id) {
  const std::string folder = base::ParentOf(path);
  // Fields in order: guid, name, parent folder, time, zero attempts, folder id.
  ctx.engine.DeleteFileList.Append({base::NewGuidText(), base::NameOf(path), folder, TaskTimeNow(), 0,
                                    folder_id.empty() ? watch::GetFolderIdByPath(ctx.db, folder) : folder_id});
}

void QueueDeleteFolder(WorkerContext& ctx, const std::string& path) {
  ctx.engine.DeleteFolderList.Append(
      {base::NewGuidText(), base::NameOf(path), base::ParentOf(path), TaskTimeNow(), 0});
}

void QueueCreateFolder(WorkerContext& ctx, const std::string& path) {
  const std::string name = base::NameOf(path);
  // A folder the index knows at the path comes back by a rename to its own name, but only as a
  // child of the folder at the parent's path now: one deleted with its parent, whose name a new
  // folder took since, would come back inside the deleted parent, where no one else sees it.
  const std::string parent_id = watch::GetFolderIdByPath(ctx.db, base::ParentOf(path));
  // ifnull lets a row with no parent folder match an empty parent_id, so the check also works at
  // the top of the tree.
  if (ctx.db.Query("select folderid from folderlist where local_path = ? and ifnull(prefolderid, '') = ?",
                   {path, parent_id})
          .Count() == 0) {
    ctx.engine.QueueFolderCreation(
        {base::NewGuidText(), name, base::ParentOf(path), TaskTimeNow(), 0});
    return;
  }
  // Old and new names are the same: the rename only brings the known folder back.
  ctx.engine.QueueFolderRename(
      {base::NewGuidText(), name, name, base::ParentOf(path), TaskTimeNow(), 0});
}

// Each folder is queued ahead of its content, and recursion is by self-call, so an ignored folder
// is skipped with everything below it. An iteration error ends the loop quietly, leaving whatever
// was queued so far.
void QueueNewTree(WorkerContext& ctx, const std::string& folder) {
  QueueCreateFolder(ctx, folder);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    if (watch::IsIgnoredName(base::NameOf(path))) continue;
    // Entries of any other kind are not queued.
    switch (watch::GetPathKind(path)) {
      case watch::kKindFolder:
        QueueNewTree(ctx, path);
        break;
      case watch::kKindFile:
        QueueUploadFile(ctx, path);
        break;
      default:
        break;
    }
  }
}

void QueueWhatTheIndexLacks(WorkerContext& ctx, const std::string& folder) {
  std::error_code ec;
  // One iteration error ends the whole walk, not just the folder that failed.
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    if (watch::IsIgnoredName(base::NameOf(path))) {
      // Without this the iterator would still descend into an ignored folder and queue its
      // content.
      it.disable_recursion_pending();
      continue;
    }
    switch (watch::GetPathKind(path)) {
      case watch::kKindFolder:
        if (!watch::IsActiveFolderPath(ctx.db, path)) QueueCreateFolder(ctx, path);
        break;
      case watch::kKindFile:
        // A file counts as known when the index has a row for its parent path and name, whatever
        // its content.
        if (FindFileRow(ctx.db, base::ParentOf(path), base::NameOf(path)).Count() == 0) QueueUploadFile(ctx, path);
        break;
      default:
        break;
    }
  }
}

// No folder id is looked up and cannotrenamelist is not consulted here, unlike QueueRenameFile.
void QueueRenameFolder(WorkerContext& ctx, const std::string& old_path, const std::string& new_path) {
  ctx.engine.QueueFolderRename({base::NewGuidText(), base::NameOf(old_path),
                                base::NameOf(new_path), base::ParentOf(new_path), TaskTimeNow(), 0});
}

// Example: the client renames a to b and records (a, b); the watcher then reports a to b, the
// record is deleted and true is returned, so a later identical report is queued normally.
bool TakeOwnRename(WorkerContext& ctx, const std::string& old_path, const std::string& new_path) {
  const store::Params pair{old_path, new_path};
  if (ctx.db.Query("select 1 from cannotrenamelist where old_localpath = ? and new_localpath = ?", pair)
          .Count() == 0)
    return false;
  // Every row of the pair is deleted, so duplicate records are all consumed by one report.
  ctx.db.Execute("delete from cannotrenamelist where old_localpath = ? and new_localpath = ?", pair);
  return true;
}

bool QueueRenameFile(WorkerContext& ctx, const std::string& old_path, const std::string& new_path) {
  if (TakeOwnRename(ctx, old_path, new_path)) return false;
  const std::string folder = base::ParentOf(new_path);
  ctx.engine.RenameFileList.Append({base::NewGuidText(), base::NameOf(old_path),
                                    base::NameOf(new_path), folder, TaskTimeNow(), 0,
                                    watch::GetFolderIdByPath(ctx.db, folder)});
  return true;
}

}  // namespace vh::sync
