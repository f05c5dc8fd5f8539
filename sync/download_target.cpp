#include "sync/download_target.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "platform/stoppable_thread.h"
#include "base/digest.h"
#include "watch/backup_entries.h"
#include "watch/file_ops.h"
#include "watch/index_lookup.h"
#include "base/paths.h"

namespace vh::sync {

std::string DownloadRootOf(store::Database& db, const TDownloadFileInfo& task) {
  if (!base::IsSafeEntryName(task.FileName)) return {};
  const std::string root = task.ChosenFolder.empty() ? watch::BackupRootOf(db, task.FullFilename)
                                                     : task.ChosenFolder;
  // Only an absolute root: a relative one would depend on the process's working folder.
  if (!root.starts_with('/')) return {};
  const std::optional<std::string> relative = base::RelativeTo(root, task.FullFilename);
  std::vector<std::string> names;
  if (!relative || !base::SplitIntoEntryNames(*relative, names)) return {};
  return root;
}

bool IsSafeDownloadTarget(store::Database& db, const TDownloadFileInfo& task) {
  return !DownloadRootOf(db, task).empty();
}

namespace {

// The folder left the index, or is marked deleted in it, after the download was queued: deleted
// here, or by a deletion the service told of, whose kept files went up again as a new folder.
// What the download brings went with it; landing, it would come back in that new folder.
bool FolderGoneFromIndex(store::Database& db, const std::string& folder_id) {
  const store::ResultTable row = db.Query("select ifnull(act, '') as act from folderlist where folderid = ?", {folder_id});
  return row.Count() == 0 || row.AsString("act") == "D";
}

}  // namespace

TargetState CheckTarget(WorkerContext& ctx, const std::string& root, const TDownloadFileInfo& task) {
  // A task that names no folder is judged by its path alone.
  if (task.ChosenFolder.empty() && !task.folderid.empty() && FolderGoneFromIndex(ctx.db, task.folderid))
    return TargetState::kSuperseded;
  // A chosen folder has no index rows: a row of the same folderid and name is not about it.
  store::ResultTable indexed = ctx.db.Query(
      "select s3fileid, version, act, local_path from localsynchronize where folderid = ? and filename = ? "
      "and ? = ''",
      {task.folderid, task.FileName, task.ChosenFolder});
  // A deletion keeps the version of the content it removed.
  if (indexed.Count() > 0 &&
      (indexed.AsInt("version") > task.version ||
       (indexed.AsString("act") == "D" && indexed.AsInt("version") >= task.version)))
    return TargetState::kSuperseded;

  const std::string& target = task.FullFilename;
  for (;;) {
    struct stat info{};
    if (lstat(target.c_str(), &info) != 0) {
      // This very version was on disk at this path (landed, or went up, from here) and is gone:
      // the user removed it, and the removal is on its way. A second task of the version,
      // queued before the first one landed, must not bring it back.
      const bool was_here = indexed.Count() > 0 && indexed.AsString("act") != "D" &&
                            indexed.AsInt("version") == task.version && indexed.AsString("s3fileid") == task.s3fileid &&
                            indexed.AsString("local_path") == target;
      return was_here ? TargetState::kSuperseded : TargetState::kAbsent;
    }
    if (!S_ISREG(info.st_mode)) return TargetState::kNotAFile;
    if (!watch::IsFileInUse(target)) break;
    if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) return TargetState::kStopped;
  }
  const std::string content = watch::ContentMD5Below(root, target);
  if (content == task.s3fileid) return TargetState::kAlreadyCurrent;
  if (!task.LocalFileMD5.empty() && content == task.LocalFileMD5)
    return TargetState::kReplaceable;
  if (indexed.Count() > 0 && indexed.AsString("s3fileid") == content)
    return TargetState::kReplaceable;
  return TargetState::kChangedLocally;
}

}  // namespace vh::sync
