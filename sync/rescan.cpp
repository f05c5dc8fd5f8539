#include "sync/rescan.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/local_scan.h"
#include "watch/file_ops.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

using Clock = std::chrono::system_clock;

template <typename Record, typename PathOf>
std::set<std::string> PathsIn(const TaskList<Record>& list, PathOf path_of) {
  std::set<std::string> paths;
  for (std::string& path : list.Collect(path_of)) paths.insert(std::move(path));
  return paths;
}

// Remote work that may be putting in place a file or folder the index already names: while any
// is queued or running, "gone from disk" may only mean "not arrived yet". Lists are read before
// slots, so a task taken in between holds its slot when the slots are read.
bool RemoteWorkUnderway(TaskEngine& e) {
  if (e.DownloadFileList.Count() > 0 || e.ReportFileList.Count() > 0 ||
      e.ReportFolderList.Count() > 0)
    return true;
  return e.DownloadFileSemaphore.Count() < e.nDownloadFileThreadCount ||
         e.ReportFileSemaphore.Count() < e.nReportFileThreadCount ||
         e.ReportFolderSemaphore.Count() < e.nReportFolderThreadCount;
}

class Rescanner {
 public:
  Rescanner(WorkerContext& ctx, Clock::time_point changed_since)
      : ctx_(ctx), changed_since_(changed_since) {
    TaskEngine& e = ctx.engine;
    const auto task_path = [](const auto& t) { return base::JoinPath(t.ParentDir, t.FileName); };
    const auto folder_path = [](const auto& t) { return base::JoinPath(t.ParentDir, t.FolderName); };
    comparing_ = PathsIn(e.CheckBothFileList, task_path);
    deleting_files_ = PathsIn(e.DeleteFileList, task_path);
    deleting_folders_ = PathsIn(e.DeleteFolderList, folder_path);
    creating_folders_ = PathsIn(e.CreateFolderList, folder_path);
    for (std::string& path : e.RenameFolderList.Collect([](const TRenameFolderInfo& t) {
           return base::JoinPath(t.ParentDir, t.NewFolderName);
         }))
      creating_folders_.insert(std::move(path));
  }

  void Walk(const std::string& path) {
    for (const LocalEntry& entry : ListLocalEntries(path)) {
      if (ctx_.stop.stop_requested()) return;
      const std::string full = base::JoinPath(path, entry.name);
      if (entry.is_folder) {
        Folder(full);
        Walk(full);
      } else {
        File(path, entry.name);
      }
    }
  }

  // The index's live folders and files under `root` that the disk no longer holds.
  void FindMissing(const std::string& root) {
    store::ResultTable folders = ctx_.db.Query(
        "select local_path from folderlist where act <> 'D' and"
        " (local_path = ? or substr(local_path, 1, ?) = ?)",
        {root, static_cast<std::int64_t>(root.size() + 1), root + "/"});
    std::set<std::string> present;
    for (; !folders.Eof(); folders.Next()) {
      const std::string path = folders.AsString("local_path");
      if (watch::IsDirectory(path)) {
        present.insert(path);
      } else if (path != root && !deleting_folders_.contains(path)) {
        missing_folders_.push_back(path);
      }
    }
    // Only the outermost missing folder is deleted; its deletion takes what lies below.
    std::erase_if(missing_folders_, [&](const std::string& path) {
      return !present.contains(base::ParentOf(path));
    });
    for (const std::string& folder : present) {
      store::ResultTable files = ctx_.db.Query(
          // Only a version that was on disk here (a row with a path) can have been deleted here;
          // one that never arrived is not the user's deletion.
          "select filename from localsynchronize where act <> 'D' and ifnull(local_path,'') <> ''"
          " and folderid = (select folderid from folderlist where local_path = ? and act <> 'D')",
          {folder});
      for (; !files.Eof(); files.Next()) {
        const std::string name = files.AsString("filename");
        if (!base::IsSafeEntryName(name)) continue;
        const std::string path = base::JoinPath(folder, name);
        if (!Exists(path) && !deleting_files_.contains(path)) missing_files_.push_back(path);
      }
    }
  }

  void QueueDeletions() {
    if (missing_files_.empty() && missing_folders_.empty()) return;
    if (RemoteWorkUnderway(ctx_.engine)) {
      base::WriteInfoLog("Rescan", "downloads or remote changes are under way; " +
                                        std::to_string(missing_files_.size() + missing_folders_.size()) +
                                        " missing entries are looked at again by the next rescan");
      return;
    }
    // Looked at once more: what came back meanwhile is not gone.
    for (const std::string& path : missing_folders_)
      if (!Exists(path)) QueueDeleteFolder(ctx_, path);
    for (const std::string& path : missing_files_)
      if (!Exists(path)) QueueDeleteFile(ctx_, path);
  }

 private:
  static bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
  }

  void Folder(const std::string& path) {
    store::ResultTable row = FindFolderRow(ctx_.db, path);
    if (row.Count() > 0 && row.AsString("act") != "D") return;
    if (creating_folders_.insert(path).second) QueueCreateFolder(ctx_, path);
  }

  void File(const std::string& parent, const std::string& name) {
    const std::string path = base::JoinPath(parent, name);
    store::ResultTable row = FindFileRow(ctx_.db, parent, name);
    if (row.Count() == 0 || row.AsString("act") == "D") {
      QueueUploadFile(ctx_, path);  // its busy mark keeps it from being queued twice
      return;
    }
    if (!ChangedSinceIndexed(path, row.AsInt("filesize")) || comparing_.contains(path)) return;
    comparing_.insert(path);
    QueueCheckBothFile(ctx_, row, parent, name);
  }

  // The status change time moves with every write, rename and replacement, and cannot be set
  // back by a program, unlike the modification time.
  bool ChangedSinceIndexed(const std::string& path, std::int64_t indexed_size) const {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    if (info.st_size != indexed_size) return true;
    const Clock::time_point changed{std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(info.st_ctim.tv_sec) + std::chrono::nanoseconds(info.st_ctim.tv_nsec))};
    return changed >= changed_since_;
  }

  WorkerContext& ctx_;
  const Clock::time_point changed_since_;
  std::set<std::string> comparing_, deleting_files_, deleting_folders_, creating_folders_;
  std::vector<std::string> missing_files_, missing_folders_;
};

}  // namespace

bool RescanBackupFolder(WorkerContext& ctx, const ReconcileFolder& folder,
                        Clock::time_point changed_since, std::mutex& reconcile_lock) {
  std::lock_guard lock(reconcile_lock);
  Rescanner rescanner(ctx, changed_since);
  try {
    rescanner.Walk(folder.path);
    if (ctx.stop.stop_requested()) return false;
    rescanner.FindMissing(folder.path);
    rescanner.QueueDeletions();
  } catch (const store::DatabaseError& e) {
    base::WriteErrorLog("Rescan", e.what());
  }
  return !ctx.stop.stop_requested();
}

}  // namespace vh::sync
