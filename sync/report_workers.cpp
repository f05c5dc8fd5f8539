#include "sync/report_workers.h"

#include <algorithm>
#include <optional>
#include <shared_mutex>

#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/deleted_elsewhere.h"
#include "sync/folder_merge.h"
#include "sync/index_record.h"
#include "sync/local_scan.h"
#include "sync/own_disk_changes.h"
#include "sync/queue_again.h"
#include "sync/remote_folder_deletion.h"
#include "sync/report_repeats.h"
#include "watch/backup_entries.h"
#include "watch/file_ops.h"
#include "watch/index_lookup.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

constexpr const char* kFileTag = "ReportFileWorker";
constexpr const char* kFolderTag = "ReportFolderWorker";

// The local path of an indexed folder; nothing when the index does not know it here, or when
// the path it knew lies in no folder bound here now (unbound since, or its binding waits for
// the user's acceptance), where nothing may be written or deleted.
std::optional<std::string> FolderPath(WorkerContext& ctx, const std::string& folder_id) {
  store::ResultTable row = ctx.db.Query("select local_path from folderlist where folderid = ?", {folder_id});
  if (row.Count() == 0 || row.AsString("local_path").empty()) return std::nullopt;
  const std::string path = row.AsString("local_path");
  if (!watch::IsInBoundFolder(ctx.db, path)) return std::nullopt;
  return path;
}

// `name` joined to `folder`, or nothing when the result would not be an entry of that folder.
std::optional<std::string> EntryOf(const std::string& folder, const std::string& name, const char* tag) {
  const std::string path = base::JoinPath(folder, name);
  if (base::IsSafeEntryName(name) && base::ParentOf(path) == folder) return path;
  base::WriteErrorLog(tag, "Refused a reported name that is not an entry of " + folder);
  return std::nullopt;
}

struct IndexedRow {
  std::string s3fileid;
  std::int64_t version = 0;
};

// What the index records for the name, if it has a row.
std::optional<IndexedRow> IndexedRowOf(WorkerContext& ctx, const TReportFileInfo& task) {
  store::ResultTable row = ctx.db.Query(
      "select s3fileid, version from localsynchronize where folderid = ? and filename = ?",
      {task.folderid, task.FileName});
  if (row.Count() == 0) return std::nullopt;
  return IndexedRow{row.AsString("s3fileid"), row.AsInt("version")};
}

// Only queued: the index records the version once the download has put it on disk, so an edit
// made here meanwhile still counts as an edit of the version this computer holds.
void ApplyFileChange(WorkerContext& ctx, const TReportFileInfo& task, const std::string& path) {
  if (IndexHoldsFileChange(ctx.db, task)) return;  // queued before an earlier copy landed
  if (ctx.db.Query("select 1 from localsynchronize where s3fileid = ? limit 1", {task.s3fileid}).Count() == 0)
    ctx.total_use_size += task.filesize;  // a content new to the account
  QueueDownloadFile(ctx, task, path, std::string());
}

void ApplyFileDeletion(WorkerContext& ctx, const TReportFileInfo& task, const std::string& path) {
  const std::optional<IndexedRow> known = IndexedRowOf(ctx, task);
  if (known && known->version > task.version) return;  // made again since that deletion
  if (watch::IsRegularFile(path)) {
    auto mark = MarkOwn(ctx, {path});
    if (!RemoveDeletedElsewhere(ctx, {task.folderid, task.FileName, path, known ? known->s3fileid : ""}))
      return;
  }
  // Recorded as deleted at its version, also when nothing is here yet, so a download of that
  // version still on its way is not placed.
  RecordIndexedVersion(ctx.db, {.userid = ctx.userid,
                                .folderid = task.folderid,
                                .filename = task.FileName,
                                .local_path = path,
                                .s3fileid = task.s3fileid,
                                .act = "D",
                                .version = task.version,
                                .filesize = task.filesize,
                                .pcid = task.pcid,
                                .lastmodifiedtime = task.lastmodifiedtime});
}

// A reported deletion is the folder's at that path only while the index knows no other folder
// there: reports overlap, and by a repeat a folder kept for its files may have gone up again as
// a new folder under the same name (or be on its way up, with no row yet).
bool IsIndexedAt(WorkerContext& ctx, const std::string& folder_id, const std::string& path) {
  const store::ResultTable row = FindFolderRow(ctx.db, path);
  return row.Count() > 0 && row.AsString("folderid") == folder_id;
}

// The index applied a later change of the folder already: a row that waited for its parent, or
// came again, must not take the folder back to an older name or place.
bool IsOlderThanApplied(WorkerContext& ctx, const TReportFolderInfo& task) {
  return ctx.db.Query("select 1 from folderlist where folderid = ? and ifnull(lastmodifiedtime, '') > ?",
                      {task.folderid, task.lastmodifiedtime})
             .Count() > 0;
}

struct KnownFolder {
  std::string local_path, act;
};

std::optional<KnownFolder> FindFolder(WorkerContext& ctx, const std::string& folder_id) {
  store::ResultTable row = ctx.db.Query("select local_path, Act from folderlist where folderid = ?", {folder_id});
  if (row.Count() == 0) return std::nullopt;
  return KnownFolder{row.AsString("local_path"), row.AsString("Act")};
}

// Another folder of the index is live at the path: the service holds one live folder per name,
// so that one has left the name elsewhere (two folders swapped their names), and the report that
// moves it here is on its way.
bool HeldByAnotherKnownFolder(WorkerContext& ctx, const std::string& folder_id, const std::string& path) {
  const store::ResultTable row = FindFolderRow(ctx.db, path);
  return row.Count() > 0 && row.AsString("folderid") != folder_id && row.AsString("Act") != "D";
}

enum class Applied { kDone, kWaitForTheName };

Applied ApplyKnownFolder(WorkerContext& ctx, const TReportFolderInfo& task, const KnownFolder& folder,
                         const std::string& path, bool last_attempt) {
  const std::shared_lock landing(ctx.engine.LandingChanges);
  if (folder.act != "D") {  // renamed, or moved under another parent
    if (folder.local_path != path) {
      auto mark = MarkOwn(ctx, {folder.local_path, path});
      if (!watch::RenameOnDisk(watch::BackupRootOf(ctx.db, path), folder.local_path, path)) {
        const bool both_folders = watch::IsDirectory(path) && watch::IsDirectory(folder.local_path);
        if (both_folders && !last_attempt && HeldByAnotherKnownFolder(ctx, task.folderid, path))
          return Applied::kWaitForTheName;
        // The user made a folder of the new name here meanwhile: the two are one now.
        if (both_folders)
          MergeFolderInto(ctx, folder.local_path, path);
        else
          base::WriteErrorLog(kFolderTag, "Cannot move " + folder.local_path + " to " + path);
      }
      ++ctx.engine.nRenameFolderCount;
    }
  } else {  // deleted here, revived elsewhere
    ++ctx.engine.nCreateFolderCount;
    MakeFolderAsOwn(ctx, path, kFolderTag);
  }
  // The parent too: a folder moved elsewhere must have its paths computed from its new parent.
  ctx.db.Execute(
      "update folderlist set foldername = ?, act = ?, pcid = ?, prefolderid = ?, lastmodifiedtime = ? where folderid = ?",
      {task.foldername, task.act, task.pcid, task.prefolderid, task.lastmodifiedtime, task.folderid});
  watch::RebuildFolderPaths(ctx.db);
  // A creation or upload of this computer under way below it read the old path and ends without
  // a trace: what it was for goes up again from the new one.
  if (folder.act != "D" && folder.local_path != path) QueueWhatTheIndexLacks(ctx, path);
  return Applied::kDone;
}

// A report that makes the folder live is queued.
bool IsRevivalQueued(WorkerContext& ctx, const std::string& folder_id) {
  const std::vector<bool> revivals = ctx.engine.ReportFolderList.Collect(
      [&](const TReportFolderInfo& queued) { return queued.folderid == folder_id && queued.act != "D"; });
  return std::find(revivals.begin(), revivals.end(), true) != revivals.end();
}

// How often a report waits for its folder (or a folder for its parent, or its name) to settle
// here before it is dropped.
constexpr int kParentAttempts = 20;

}  // namespace

void ReportFileWorker(WorkerContext& ctx, TReportFileInfo task) {
  const ChangesInFlight::Claim applying{ctx.engine.ChangesBeingApplied, task.lastmodifiedtime, {task.folderid}};
  const std::optional<std::string> folder = FolderPath(ctx, task.folderid);
  if (!folder) return;  // a folder the next index download brings in
  const std::optional<std::string> path = EntryOf(*folder, task.FileName, kFileTag);
  if (!path) return;
  if (task.act == "D" && !watch::IsDirectory(*folder)) {
    // The folder was renamed or deleted here and the index does not have that yet: a renamed
    // one holds the file at its new path, where the deletion must follow it once the index does.
    const std::optional<KnownFolder> known = FindFolder(ctx, task.folderid);
    if (known && known->act != "D") {
      QueueAgainAfterPause(ctx, ctx.engine.ReportFileList, task, kParentAttempts, kFileTag,
                           "Dropped the deletion of " + *path + ": its folder is gone");
      return;
    }
  }
  if (task.act == "D")
    ApplyFileDeletion(ctx, task, *path);
  else
    ApplyFileChange(ctx, task, *path);
}

void ReportFolderWorker(WorkerContext& ctx, TReportFolderInfo task) {
  const ChangesInFlight::Claim applying{ctx.engine.ChangesBeingApplied, task.lastmodifiedtime,
                                        {task.folderid, task.prefolderid}};
  const std::optional<std::string> parent = FolderPath(ctx, task.prefolderid);
  if (!parent) return;  // a parent the next index download brings in
  const std::optional<std::string> path = EntryOf(*parent, task.foldername, kFolderTag);
  if (!path) return;
  if (IsOlderThanApplied(ctx, task)) return;
  if (task.act == "D") {
    // Where the folder is here: renamed and deleted elsewhere between two reports, it arrives as
    // one deleted row under its new name while it still has its old one here.
    const std::optional<KnownFolder> known = FindFolder(ctx, task.folderid);
    const std::string here = known && !known->local_path.empty() ? known->local_path : *path;
    if (watch::IsDirectory(here) && IsIndexedAt(ctx, task.folderid, here))
      ApplyRemoteFolderDeletion(ctx, task.folderid, here, task.lastmodifiedtime);
    return;
  }
  if (!watch::IsDirectory(*parent)) {
    // The parent was renamed or deleted here and the index does not have that yet: making the
    // folder now would make the parent again under its old name. A parent deleted here that a
    // report queued behind this one revives (kept by the service for what was made in it
    // elsewhere) is waited for too.
    const std::optional<KnownFolder> above = FindFolder(ctx, task.prefolderid);
    if ((above && above->act != "D") || IsRevivalQueued(ctx, task.prefolderid))
      QueueAgainAfterPause(ctx, ctx.engine.ReportFolderList, task, kParentAttempts, kFolderTag,
                           "Dropped the folder " + *path + ": its parent is gone");
    return;
  }
  if (watch::IsRegularFile(*path)) {
    // A file of the name, most often deleted elsewhere (or moved aside by the service for this
    // folder): its changes wait behind the folders, so they are applied now.
    for (TReportFileInfo& change : ctx.engine.ReportFileList.TakeAll([&](const TReportFileInfo& f) {
           return f.folderid == task.prefolderid && f.FileName == task.foldername;
         }))
      ReportFileWorker(ctx, std::move(change));
  }
  if (watch::IsRegularFile(*path)) {
    // Still there: one whose upload the service is answering with a name of its own, or whose
    // deletion has not come yet. The folder waits for it, and the index gets no folder (or
    // place) the disk does not hold.
    QueueAgainAfterPause(ctx, ctx.engine.ReportFolderList, task, kParentAttempts, kFolderTag,
                         "Dropped the folder " + *path + ": a file of its name stays");
    return;
  }
  if (const std::optional<KnownFolder> known = FindFolder(ctx, task.folderid)) {
    if (ApplyKnownFolder(ctx, task, *known, *path, task.InCount + 1 >= kParentAttempts) == Applied::kWaitForTheName)
      QueueAgainAfterPause(ctx, ctx.engine.ReportFolderList, task, kParentAttempts, kFolderTag,
                           "Dropped the folder " + *path + ": another folder keeps its name");
    return;
  }
  if (!MakeFolderAsOwn(ctx, *path, kFolderTag)) return;
  ++ctx.engine.nCreateFolderCount;
  ctx.db.Execute(
      "insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,lastmodifiedtime,pcid)"
      " values(?,?,?,?,?,?,?,?)",
      {ctx.userid, task.folderid, task.prefolderid, task.foldername, *path, task.act, task.lastmodifiedtime,
       task.pcid});
}

}  // namespace vh::sync
