#include "sync/reconciliation.h"

#include <sys/stat.h>

#include <utility>

#include "sync/change_queueing.h"
#include "sync/changed_on_service.h"
#include "sync/deleted_elsewhere.h"
#include "sync/local_scan.h"
#include "base/error_log.h"
#include "watch/backup_entries.h"
#include "watch/entry_kinds.h"
#include "watch/file_ops.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

class Reconciler {
 public:
  Reconciler(WorkerContext& ctx, std::string root) : ctx_(ctx), root_(std::move(root)) {}

  void RemotePass(const std::string& folder_id, const std::string& root_path) {
    store::Database& db = ctx_.db;
    store::ResultTable row = db.Query("select local_path from folderlist where folderid = ?", {folder_id});
    // A root bound elsewhere before, or not there now (a drive not mounted), is no sign that what
    // the index knew below it was deleted.
    const bool was_here =
        row.Count() > 0 && row.AsString("local_path") == root_path && watch::IsDirectory(root_path);
    if (row.Count() > 0)
      db.Execute("update folderlist set local_path = ? where folderid = ?", {root_path, folder_id});
    else
      db.Execute("insert into folderlist(userid,folderid,local_path) values(?,?,?)",
                 {ctx_.userid, folder_id, root_path});
    RemoteChildren(folder_id, root_path, was_here);
  }

  // Files of the remote pass deleted on the service and still here; settled once its
  // transaction is over, since each may take a question to the service.
  void SettleDeletedElsewhere() {
    for (const LocalCopy& copy : deleted_elsewhere_) {
      if (ctx_.stop.stop_requested()) break;
      if (RemoveDeletedElsewhere(ctx_, copy))
        ctx_.db.Execute("delete from localsynchronize where folderid = ? and filename = ?",
                        {copy.folderid, copy.name});
    }
    deleted_elsewhere_.clear();
    // The index names them: made now that the files deleted elsewhere are gone, or else every
    // download into them would wait for a folder that never comes.
    for (const std::string& path : unmade_)
      if (!watch::MakeFoldersBelow(root_, path).Ok())
        base::WriteErrorLog("Reconcile", "Cannot create the folder " + path + ": a file of its name stays here");
    unmade_.clear();
  }

  void LocalPass(const std::string& path) {
    if (ctx_.stop.stop_requested()) return;
    std::vector<std::string> leftovers;
    const std::vector<LocalEntry> entries = ListLocalEntries(path, &leftovers);
    // Written by a run that ended before it could move or remove them; no task of this run
    // writes to a folder before it is reconciled.
    for (const std::string& name : leftovers) watch::DeleteFileBelow(root_, base::JoinPath(path, name));
    for (const LocalEntry& entry : entries) {
      if (entry.is_folder)
        LocalFolder(path, entry.name);
      else
        LocalFile(path, entry.name);
    }
  }

 private:
  // The subfolders of one folder of the service's tree, and the files of the folder itself.
  // `was_here`: the folder was on disk before this pass, so what the index knew on disk here and
  // is missing now was deleted while the client was off.
  void RemoteChildren(const std::string& folder_id, const std::string& local_path, bool was_here) {
    FilesOfFolder(folder_id, was_here);
    store::ResultTable children = ctx_.db.Query(
        "select folderid, foldername, act from folderlisttmp where prefolderid = ?", {folder_id});
    for (; !children.Eof() && !ctx_.stop.stop_requested(); children.Next()) {
      std::string name = children.AsString("foldername");
      if (!base::IsSafeEntryName(name)) continue;  // never a path outside this folder
      RemoteFolder(children.AsString("folderid"), folder_id, name, children.AsString("act"),
                   local_path, was_here);
    }
  }

  void RemoteFolder(const std::string& folder_id, const std::string& parent_id,
                    const std::string& name, const std::string& act, const std::string& parent,
                    bool parent_was_here) {
    store::Database& db = ctx_.db;
    const std::string local_path = parent + "/" + name;
    store::ResultTable row =
        db.Query("select foldername, act, local_path from folderlist where folderid = ?", {folder_id});
    bool was_here = false;
    if (row.Count() == 0) {
      db.Execute(
          "insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,pcid)"
          " values(?,?,?,?,?,?,?)",
          {ctx_.userid, folder_id, parent_id, name, local_path, act, ctx_.pcid});
      if (act != "D") MakeDirectory(local_path);
    } else if (act != "D" && row.AsString("foldername") != name) {
      // Renamed on another computer.
      const std::string old_path = parent + "/" + row.AsString("foldername");
      if (!row.AsString("foldername").empty() && watch::IsDirectory(old_path))
        was_here = watch::RenameOnDisk(root_, old_path, local_path) && parent_was_here;
      else
        MakeDirectory(local_path);
      UpdateFolder(folder_id, local_path, name, act);
    } else if (act != "D") {
      const bool known_here = parent_was_here && row.AsString("act") != "D" &&
                              row.AsString("local_path") == local_path;
      const bool on_disk = watch::IsDirectory(local_path);
      if (known_here && !on_disk && !ChangedOnServiceWithin(db, folder_id)) {
        // Deleted here while the client was off; its deletion takes everything below it.
        QueueDeleteFolder(ctx_, local_path);
        return;
      }
      db.Execute("update folderlist set act = ? where folderid = ?", {act, folder_id});
      if (!on_disk) MakeDirectory(local_path);
      // Deleted here, but holding what never reached this computer: made again for that alone,
      // while what was here goes as the user meant.
      was_here = known_here;
    } else {
      UpdateFolder(folder_id, local_path, name, act);
    }
    RemoteChildren(folder_id, local_path, was_here);
  }

  void UpdateFolder(const std::string& id, const std::string& path, const std::string& name,
                    const std::string& act) {
    ctx_.db.Execute("update folderlist set local_path = ?, foldername = ?, act = ? where folderid = ?",
                    {path, name, act, id});
  }

  void FilesOfFolder(const std::string& folder_id, bool folder_was_here) {
    store::Database& db = ctx_.db;
    store::ResultTable rows = db.Query(
        "select *, (select local_path from folderlist where folderid = localsynchronize.folderid)"
        " as local_path2 from localsynchronize where folderid = ?",
        {folder_id});
    for (; !rows.Eof(); rows.Next()) {
      const std::string name = rows.AsString("filename");
      if (!base::IsSafeEntryName(name)) continue;
      const std::string dir = rows.AsString("local_path2");
      const std::string path = dir + "/" + name;
      const bool deleted = rows.AsString("act") == "D";
      if (!deleted && !Exists(path) && folder_was_here && !rows.AsString("local_path").empty()) {
        // Its version was on disk here and the service has none newer: deleted while off.
        QueueDeleteFile(ctx_, path);
      } else if (!deleted && !Exists(path)) {
        TDownloadFileInfo task;
        task.Userid = ctx_.userid;
        task.UserName = ctx_.user_name;
        task.s3fileid = rows.AsString("s3fileid");
        task.folderid = folder_id;
        task.FullFilename = path;
        task.FileName = name;
        task.version = rows.AsInt("version");
        task.act = rows.AsString("act");
        task.filesize = rows.AsInt("filesize");
        task.lastmodifiedtime = rows.AsString("lastmodifiedtime");
        task.pcid = rows.AsInt("pcid");
        ctx_.engine.DownloadFileList.Append(std::move(task));
      } else if (deleted && Exists(path)) {
        deleted_elsewhere_.push_back({folder_id, name, path, rows.AsString("s3fileid")});
      }
    }
  }

  void LocalFolder(const std::string& path, const std::string& name) {
    const std::string sub = path + "/" + name;
    store::ResultTable row = FindFolderRow(ctx_.db, sub);
    if (row.Count() == 0) {
      ctx_.engine.QueueFolderCreation({base::NewGuidText(), name, path, TaskTimeNow(), 0});
    } else if (row.AsString("act") == "D") {
      std::int64_t files = 0;
      watch::CountFilesInFolder(row.AsString("local_path"), files);
      if (files > 0) {
        ctx_.engine.QueueFolderRename({row.AsString("folderid"), name, name, path, TaskTimeNow(), 0});
      } else if (watch::RecycleFolder(root_, sub)) {
        ++ctx_.engine.nDeleteFolderCount;
        return;
      }
    }
    LocalPass(sub);
  }

  void LocalFile(const std::string& path, const std::string& name) {
    store::ResultTable row = FindFileRow(ctx_.db, path, name);
    if (row.Count() == 0) {
      QueueUploadFile(ctx_, path + "/" + name);
      return;
    }
    if (row.AsString("act") == "D") return;
    QueueCheckBothFile(ctx_, row, path, name);
  }

  // Never made through a link below the backup folder's root. A file of the name, most often one
  // deleted elsewhere whose removal comes after this pass, holds it back: it is tried again then.
  void MakeDirectory(const std::string& path) {
    if (!watch::MakeFoldersBelow(root_, path).Ok() && watch::IsRegularFile(path)) unmade_.push_back(path);
  }

  WorkerContext& ctx_;
  const std::string root_;
  std::vector<LocalCopy> deleted_elsewhere_;
  std::vector<std::string> unmade_;  // folders of the service a file held back, parents first
};

}  // namespace

bool ReconcileBackupFolder(WorkerContext& ctx, const ReconcileFolder& folder,
                           std::mutex& reconcile_lock,
                           const std::function<void(const std::string& status)>& hint) {
  std::lock_guard lock(reconcile_lock);
  Reconciler reconciler(ctx, folder.path);
  hint("Status:Scan Remote Folder...");
  try {
    store::Transaction transaction(ctx.db);
    reconciler.RemotePass(folder.folder_id, folder.path);
    transaction.Commit();
  } catch (const store::DatabaseError& e) {
    base::WriteErrorLog("Reconcile", e.what());
  }
  reconciler.SettleDeletedElsewhere();
  if (ctx.stop.stop_requested()) return false;
  hint("Status:Scan Local Files...");
  reconciler.LocalPass(folder.path);
  return !ctx.stop.stop_requested();
}

}  // namespace vh::sync
