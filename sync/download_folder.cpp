#include "sync/download_folder.h"

#include <sys/stat.h>

#include "platform/stoppable_thread.h"
#include "base/error_log.h"
#include "watch/file_ops.h"
#include "base/paths.h"

namespace vh::sync {

DownloadFolder LocateDownloadFolder(WorkerContext& ctx, TDownloadFileInfo& task) {
  const std::string queued_folder = base::ParentOf(task.FullFilename);
  if (watch::IsDirectory(queued_folder)) return DownloadFolder::kHere;
  store::ResultTable row =
      ctx.db.Query("select local_path, act from folderlist where folderid = ?", {task.folderid});
  if (row.Count() == 0 || row.AsString("local_path").empty()) return DownloadFolder::kHere;
  if (row.AsString("act") == "D") return DownloadFolder::kDeleted;
  const std::string current = row.AsString("local_path");
  // A target deeper than its folder (a restore into new folders) keeps its path.
  if (base::IsBelow(queued_folder, current)) return DownloadFolder::kHere;
  if (!watch::IsDirectory(current)) return DownloadFolder::kNotYet;
  task.FullFilename = base::JoinPath(current, task.FileName);
  return DownloadFolder::kHere;
}

bool DownloadFolderReady(WorkerContext& ctx, TDownloadFileInfo& task) {
  switch (LocateDownloadFolder(ctx, task)) {
    case DownloadFolder::kHere:
      return true;
    case DownloadFolder::kDeleted:
      return false;
    case DownloadFolder::kNotYet:
      break;
  }
  QueueDownloadAgain(ctx, task);
  return false;
}

void QueueDownloadAgain(WorkerContext& ctx, TDownloadFileInfo& task) {
  if (++task.InCount >= kDownloadFolderAttempts) {
    base::WriteErrorLog("DownloadFileWorker",
                         "Dropped the download of " + task.FullFilename + ": its folder is gone");
    return;
  }
  if (platform::SleepFor(ctx.stop, ctx.repeat_time)) ctx.engine.DownloadFileList.Append(task);
}

FolderIdentity::FolderIdentity(const std::string& path) {
  struct stat info{};
  found_ = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

bool FolderIdentity::StillAt(const std::string& path) const {
  const FolderIdentity now(path);
  return found_ && now.found_ && now.device_ == device_ && now.inode_ == inode_;
}

}  // namespace vh::sync
