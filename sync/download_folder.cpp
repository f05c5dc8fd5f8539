/*
 * Finds where a download's folder is now and whether the download may proceed, sends it back to
 * the list when the folder has not settled, and records a directory's device and inode so a later
 * check can tell it is the same directory.
 */
#include "sync/download_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

#include "platform/beneath.h"
#include "watch/backup_entries.h"
#include "base/paths.h"
#include "sync/queue_again.h"

namespace vh::sync {

DownloadFolder LocateDownloadFolder(WorkerContext& ctx, const std::string& root, TDownloadFileInfo& task) {
  const std::string queued_folder = base::ParentOf(task.FullFilename);
  const platform::Beneath queued = watch::OpenFolderBelow(root, queued_folder);
  // The queued folder still opens below the root, so the path stands unchanged.
  if (queued.Ok()) return DownloadFolder::kHere;
  if (queued.problem == platform::BeneathProblem::kLink) return DownloadFolder::kThroughLink;
  store::ResultTable row =
      ctx.db.Query("select local_path, act from folderlist where folderid = ?", {task.folderid});
  // With no indexed path to move to, the task keeps its path and the download finds out for
  // itself.
  if (row.Count() == 0 || row.AsString("local_path").empty()) return DownloadFolder::kHere;
  if (row.AsString("act") == "D") return DownloadFolder::kDeleted;
  const std::string current = row.AsString("local_path");
  // A target deeper than its folder (a restore into new folders) keeps its path.
  if (base::IsBelow(queued_folder, current)) return DownloadFolder::kHere;
  const platform::Beneath moved = watch::OpenFolderBelow(root, current);
  if (moved.problem == platform::BeneathProblem::kLink) return DownloadFolder::kThroughLink;
  if (!moved.Ok()) return DownloadFolder::kNotYet;
  // Only the folder changes; FileName is kept. Example: queued as /r/a/x.txt with folder now at
  // /r/b, the target becomes /r/b/x.txt.
  task.FullFilename = base::JoinPath(current, task.FileName);
  return DownloadFolder::kHere;
}

bool DownloadFolderReady(WorkerContext& ctx, const std::string& root, TDownloadFileInfo& task) {
  switch (LocateDownloadFolder(ctx, root, task)) {
    case DownloadFolder::kHere:
      return true;
    case DownloadFolder::kDeleted:
    case DownloadFolder::kThroughLink:
      return false;
    case DownloadFolder::kNotYet:
      break;
  }
  // Only kNotYet reaches this point.
  QueueDownloadAgain(ctx, task);
  return false;
}

void QueueDownloadAgain(WorkerContext& ctx, TDownloadFileInfo& task) {
  QueueAgainAfterPause(ctx, ctx.engine.DownloadFileList, task, kDownloadFolderAttempts, "DownloadFileWorker",
                       "Dropped the download of " + task.FullFilename + ": its folder is gone");
}

FolderIdentity::FolderIdentity(std::string root, const std::string& path) : root_(std::move(root)) {
  // O_PATH opens the directory without reading it, enough for fstat to give device and inode.
  const platform::Beneath folder = platform::OpenBeneath(root_, path, O_PATH | O_DIRECTORY);
  struct stat info{};
  found_ = folder.Ok() && fstat(folder.fd.Get(), &info) == 0;
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

bool FolderIdentity::StillAt(const std::string& path) const {
  const FolderIdentity now(root_, path);
  // A directory not reachable either time never matches, even if both reads failed alike.
  return found_ && now.found_ && now.device_ == device_ && now.inode_ == inode_;
}

}  // namespace vh::sync
