#pragma once

#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

// Where the download's folder lies here now. The task names the folder's path as it was when the
// change was queued; the user may have renamed, moved or removed the folder since.
enum class DownloadFolder {
  kHere,         // the folder is on disk; task.FullFilename names the file in it
  kNotYet,       // the folder is missing while the index still has it live: its rename or
                 // deletion has not been applied yet
  kDeleted,      // the index has the folder deleted: the file goes with it
  kThroughLink,  // a symbolic link stands on the way from the backup folder's root: nothing is
                 // written behind it (logged)
};

// Points task.FullFilename at the folder's current path (as the index records it) when its old
// path is gone, and says whether the download can go ahead. A folder the index does not know is
// taken as it is named. Folders are reached from the backup folder's root `root`.
DownloadFolder LocateDownloadFolder(WorkerContext& ctx, const std::string& root, TDownloadFileInfo& task);

// How often a download whose folder is not there yet is queued again before it is dropped.
inline constexpr int kDownloadFolderAttempts = 20;

// LocateDownloadFolder for the download worker: true when the download goes ahead now. A folder
// that is not there yet sends the task to the back of the list after a pause (a bounded number
// of times); making the folder again would undo the user's rename or deletion.
bool DownloadFolderReady(WorkerContext& ctx, const std::string& root, TDownloadFileInfo& task);

// Sends the task to the back of the download list after a pause, for its folder to settle: at
// most kDownloadFolderAttempts times in all, then it is dropped (logged).
void QueueDownloadAgain(WorkerContext& ctx, TDownloadFileInfo& task);

// Which directory a path below the backup folder's root named when it was taken, so that a
// folder renamed away (and perhaps made again under the old path, or replaced by a link) is told
// from the one the download set out for.
class FolderIdentity {
 public:
  FolderIdentity(std::string root, const std::string& path);
  bool StillAt(const std::string& path) const;

 private:
  std::string root_;
  unsigned long long device_ = 0, inode_ = 0;
  bool found_ = false;
};

}  // namespace vh::sync
