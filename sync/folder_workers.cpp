#include "sync/folder_workers.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <shared_mutex>

#include "platform/stoppable_thread.h"
#include "base/error_log.h"
#include "base/paths.h"
#include "sync/change_queueing.h"
#include "sync/folder_id_wait.h"
#include "sync/folder_merge.h"
#include "sync/local_scan.h"
#include "sync/own_disk_changes.h"
#include "sync/seen_up_to.h"
#include "watch/backup_entries.h"
#include "watch/entry_kinds.h"
#include "watch/file_ops.h"
#include "watch/index_lookup.h"
#include "web/folder_calls.h"

namespace vh::sync {
namespace {

// Ends a create or rename task's claim on the path it gives an id, on every way out.
template <typename Task>
struct FolderTaskClaim {
  TaskEngine& engine;
  const Task& task;
  ~FolderTaskClaim() { engine.FolderTaskEnded(task); }
};

bool IsFolderIdText(const std::string& text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

// The service refused a second live folder of the name in the parent and named the one it
// has: that folder is the one this task meant. When the index has it here under another path,
// another computer renamed it to this name meanwhile: what it holds here joins this folder.
void TakeOverExistingFolder(WorkerContext& ctx, const std::string& existing_id,
                            const std::string& parent_id, const TCreateFolderInfo& task,
                            const std::string& path) {
  if (!IsFolderIdText(existing_id)) return;
  const std::shared_lock landing(ctx.engine.LandingChanges);
  const std::string known_at = watch::LiveFolderPath(ctx.db, existing_id);
  const bool elsewhere_here = !known_at.empty() && known_at != path;
  if (elsewhere_here && watch::IsDirectory(known_at)) MergeFolderInto(ctx, known_at, path);
  ctx.db.Execute(
      "insert or replace into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,pcid)"
      " values(?,?,?,?,?,'A',?)",
      {ctx.userid, existing_id, parent_id, task.FolderName, path, ctx.pcid});
  if (elsewhere_here) watch::RebuildFolderPaths(ctx.db);
  ctx.engine.FolderIdsChanged();
}

void WriteFolderEvent(WorkerContext& ctx, const std::string& parent_id, const std::string& id,
                      const std::string& name, const char* act, const std::string& path) {
  ctx.db.Execute(
      "insert into operationlog(userid,logtype,proid,selfid,logname,act,pcid,local_path)"
      " values(?,'folder',?,?,?,?,?,?)",
      {ctx.userid, parent_id, id, name, std::string(act), ctx.pcid, path});
}

// Creations run one at a time, so a parent whose creation is queued behind this one can only
// get its id once this task lets go: after one wait (queuing the parent when nothing else will
// make it) the task goes to the back of the list, behind the parent. Empty when it did, or when
// no id can come.
std::string ParentIdOrQueueBehind(WorkerContext& ctx, const TCreateFolderInfo& task) {
  std::string id = WaitForFolderId(ctx, task.ParentDir, WhenNoIdCanCome::kCreateIfThere, [] { return false; });
  if (id.empty()) id = watch::GetFolderIdByPath(ctx.db, task.ParentDir);
  if (id.empty() && ctx.engine.FolderIdMayCome(task.ParentDir) && !ctx.stop.stop_requested())
    ctx.engine.QueueFolderCreation(task);
  return id;
}

}  // namespace

void CreateFolderWorker(WorkerContext& ctx, TCreateFolderInfo task) {
  const FolderTaskClaim<TCreateFolderInfo> claim{ctx.engine, task};
  const std::string path = task.ParentDir + "/" + task.FolderName;
  const std::string parent_id = ParentIdOrQueueBehind(ctx, task);
  if (parent_id.empty()) return;
  // Removed or renamed again before it was sent: the rename's worker, or the removal, takes over.
  if (!watch::IsDirectory(path)) return;
  // Reported twice (a listing and an event overlapping, a rescan): made already.
  if (watch::IsActiveFolderPath(ctx.db, path)) return;
  const web::CreateFolderReply reply =
      web::CreateFolder(ctx.ServiceCaller(), {task.guid, parent_id, task.FolderName}, ctx.repeat_time);
  if (!reply.accepted) {
    if (!ctx.stop.stop_requested()) TakeOverExistingFolder(ctx, reply.existing_folder_id, parent_id, task, path);
    return;
  }
  ctx.db.Execute(
      "insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,pcid)"
      " values(?,?,?,?,?,'A',?)",
      {ctx.userid, task.guid, parent_id, task.FolderName, path, ctx.pcid});
  ctx.engine.FolderIdsChanged();
  WriteFolderEvent(ctx, parent_id, task.guid, task.FolderName, "Add", path);
  ++ctx.engine.nCreateFolderCount;
}

// How long a rename waits for a deletion of this computer to free its new name.
constexpr int kNameFreedAttempts = 30;

void RenameFolderWorker(WorkerContext& ctx, TRenameFolderInfo task) {
  const FolderTaskClaim<TRenameFolderInfo> claim{ctx.engine, task};
  const std::string old_path = task.ParentDir + "/" + task.OldFolderName;
  const std::string new_path = task.ParentDir + "/" + task.NewFolderName;
  const std::string id = WaitForFolderId(ctx, old_path, WhenNoIdCanCome::kGiveUp);
  if (id.empty()) {
    // The old name never reached the service (its creation was dropped when the folder had
    // gone from it): the folder is new under its current name. Queued before this task's
    // claim ends, so nothing waiting for the new name gives up meanwhile.
    if (!ctx.stop.stop_requested()) QueueUnknownFolder(ctx, new_path);
    return;
  }
  const auto rename = [&] { return web::RenameFolder(ctx.ServiceCaller(), {id, task.NewFolderName}, ctx.repeat_time); };
  web::FolderNameReply reply = rename();
  // The name is held by a folder the index still has at the new path: this computer moved or
  // deleted it just before, and its deletion is on its way. Merged into it, this folder would go
  // with it; the name comes free once that deletion has gone.
  for (int attempt = 0; attempt < kNameFreedAttempts && !reply.existing_folder_id.empty() &&
                        reply.existing_folder_id != id && watch::LiveFolderPath(ctx.db, reply.existing_folder_id) == new_path;
       ++attempt) {
    if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) return;
    reply = rename();
  }
  if (!reply.existing_folder_id.empty() && !ctx.stop.stop_requested()) {
    // Another computer gave a folder this name meanwhile, and the service keeps one folder of a
    // name: this one goes into that folder as a move does, its old folder deleted and what it
    // holds sent into the one of the name (a file of an equal name there becomes a new version).
    QueueDeleteFolder(ctx, old_path);
    QueueNewTree(ctx, new_path);
    return;
  }
  if (!reply.accepted) return;
  ctx.db.Execute("update folderlist set foldername = ?, act = 'A', pcid = ? where folderid = ?",
                 {task.NewFolderName, ctx.pcid, id});
  if (task.NewFolderName != task.OldFolderName) watch::RebuildFolderPaths(ctx.db);
  ctx.engine.FolderIdsChanged();
  // An upload or a creation under way when the folder was renamed read its path before the
  // rename and ends without a trace; what it was for goes up again.
  QueueWhatTheIndexLacks(ctx, new_path);
  const std::string parent_id =
      ctx.db.QueryText("select ifnull(prefolderid,'') from folderlist where folderid = ?", {id});
  WriteFolderEvent(ctx, parent_id, id, task.NewFolderName, "Rename", new_path);
  ++ctx.engine.nRenameFolderCount;
}

namespace {

// The rows of the folder's files that the service keeps of a deletion sent with `seen` and that
// are here with the content they name.
std::vector<std::int64_t> RowsKeptHere(WorkerContext& ctx, const std::string& folder_id, const std::string& seen) {
  std::vector<std::int64_t> kept;
  if (seen.empty()) return kept;  // the service keeps nothing then
  const std::string folder = ctx.db.QueryText("select ifnull(local_path,'') from folderlist where folderid = ?", {folder_id});
  if (folder.empty()) return kept;
  const std::string root = watch::BackupRootOf(ctx.db, folder);
  store::ResultTable rows = ctx.db.Query(
      "select rowid as id, filename, s3fileid from localsynchronize where folderid = ? and act <> 'D' "
      "and ifnull(lastmodifiedtime, '') > ? and pcid <> ?",
      {folder_id, seen, ctx.pcid});
  for (; !rows.Eof(); rows.Next())
    if (watch::ContentMD5Below(root, base::JoinPath(folder, rows.AsString("filename"))) == rows.AsString("s3fileid"))
      kept.push_back(rows.AsInt("id"));
  return kept;
}

}  // namespace

void MarkFolderDeleted(WorkerContext& ctx, const std::string& folder_id, const std::string& seen) {
  std::vector<std::string> pending{folder_id};
  // Walked without recursion, and each folder once, so a damaged index cannot loop.
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const std::vector<std::int64_t> kept = RowsKeptHere(ctx, pending[i], seen);
    ctx.db.Execute("update folderlist set act = 'D', pcid = ? where folderid = ?",
                   {ctx.pcid, pending[i]});
    store::ResultTable rows = ctx.db.Query("select rowid as id from localsynchronize where folderid = ?", {pending[i]});
    for (; !rows.Eof(); rows.Next())
      if (std::find(kept.begin(), kept.end(), rows.AsInt("id")) == kept.end())
        ctx.db.Execute("delete from localsynchronize where rowid = ?", {rows.AsInt("id")});
    store::ResultTable children =
        ctx.db.Query("select folderid from folderlist where prefolderid = ?", {pending[i]});
    for (; !children.Eof(); children.Next()) {
      std::string child = children.AsString("folderid");
      if (std::find(pending.begin(), pending.end(), child) == pending.end()) pending.push_back(child);
    }
  }
}

namespace {

// The folders the service kept of a deletion, for what changed in them elsewhere meanwhile: live
// here again, and on disk, where that change then arrives.
void MakeKeptFoldersAgain(WorkerContext& ctx, const std::vector<std::string>& kept) {
  std::vector<std::string> ids;
  for (const std::string& id : kept)
    if (IsFolderIdText(id) && ctx.db.Execute("update folderlist set act = 'A' where folderid = ?", {id}))
      ids.push_back(id);
  if (ids.empty()) return;
  watch::RebuildFolderPaths(ctx.db);
  for (const std::string& id : ids) {
    const std::string path = ctx.db.QueryText("select ifnull(local_path,'') from folderlist where folderid = ?", {id});
    if (!path.empty() && watch::IsInsideBackupFolder(ctx.db, path))
      MakeFolderAsOwn(ctx, path, "DeleteFolderWorker");
  }
}

}  // namespace

void DeleteFolderWorker(WorkerContext& ctx, TDeleteFolderInfo task) {
  const std::string path = task.ParentDir + "/" + task.FolderName;
  // A folder whose creation never reached the service has nothing there to delete.
  const std::string id = WaitForFolderId(ctx, path, WhenNoIdCanCome::kGiveUp);
  if (id.empty()) return;
  // What changed elsewhere after this computer last heard is not its to delete: the service
  // keeps it (and the folders above it) and tells this computer of it again.
  const std::string seen = SeenUpTo(ctx, id);
  const web::DeleteFolderReply reply = web::DeleteFolder(ctx.ServiceCaller(), {id, seen}, ctx.repeat_time);
  if (!reply.accepted) return;
  try {
    store::Transaction transaction(ctx.db);
    MarkFolderDeleted(ctx, id, seen);
    MakeKeptFoldersAgain(ctx, reply.kept_folder_ids);
    store::ResultTable row =
        ctx.db.Query("select ifnull(prefolderid,'') as prefolderid, foldername from folderlist"
                     " where folderid = ?",
                     {id});
    std::string parent_id = row.Count() ? row.AsString("prefolderid") : std::string();
    std::string name = row.Count() ? row.AsString("foldername") : task.FolderName;
    std::string share = ctx.db.QueryText("select sharefolderid from sharefolder where folderid = ?", {id});
    ctx.db.Execute("delete from sharefolder where folderid = ?", {id});
    ctx.db.Execute("delete from sharefolderfriend where sharefolderid = ?",
                   {static_cast<std::int64_t>(share.empty() ? 0 : std::stoll(share))});
    WriteFolderEvent(ctx, parent_id, id, name, "delete", path);
    transaction.Commit();
  } catch (const store::DatabaseError& e) {
    base::WriteErrorLog("DeleteFolderWorker", e.what());
    return;
  }
  ++ctx.engine.nDeleteFolderCount;
}

}  // namespace vh::sync
