#include "sync/remote_folder_deletion.h"

#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/folder_workers.h"
#include "sync/local_scan.h"
#include "sync/own_disk_changes.h"
#include "watch/entry_kinds.h"
#include "watch/backup_entries.h"
#include "watch/file_ops.h"
#include "watch/index_lookup.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

namespace fs = std::filesystem;
constexpr const char* kTag = "ReportFolderWorker";

// What lies below the deleted folder: its folders (parents first) and its files, each file
// with whether the service has its content under its name.
struct FolderContents {
  std::vector<std::string> folders;
  std::vector<std::string> sent, unsent;
};

// The service had the file's content under its name when the folder was deleted. One that went
// up later (into a folder made here again after a report told of the deletion, which the
// service then revived) is not the deleter's to take.
bool IsSent(WorkerContext& ctx, const std::string& root, const std::string& path, const std::string& deleted_at) {
  const store::ResultTable row = FindFileRow(ctx.db, base::ParentOf(path), base::NameOf(path));
  return row.Count() > 0 && row.AsString("act") != "D" && row.AsString("lastmodifiedtime") <= deleted_at &&
         watch::ContentMD5Below(root, path) == row.AsString("s3fileid");
}

FolderContents ContentsOf(WorkerContext& ctx, const std::string& root, const std::string& folder,
                          const std::string& deleted_at) {
  FolderContents contents;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it); it.increment(ec)) {
    const std::string path = it->path().string();
    const fs::file_status status = it->symlink_status(ec);
    if (fs::is_directory(status)) {
      contents.folders.push_back(path);
    } else if (fs::is_regular_file(status) && !watch::IsIgnoredName(it->path().filename().string())) {
      (IsSent(ctx, root, path, deleted_at) ? contents.sent : contents.unsent).push_back(path);
    }
  }
  return contents;
}

// Removes the files the service has, read once more just before (they may have changed since),
// then the folders left empty, deepest first.
void RemoveSentFiles(WorkerContext& ctx, const std::string& root, const FolderContents& contents,
                     const std::string& folder, const std::string& deleted_at) {
  for (const std::string& path : contents.sent) {
    if (!IsSent(ctx, root, path, deleted_at)) continue;
    if (watch::DeleteFileBelow(root, path))
      base::WriteTraceLog(kTag, "Deleted with its folder: " + path);
    else
      base::WriteErrorLog(kTag, "Cannot delete " + path);
  }
  for (auto it = contents.folders.rbegin(); it != contents.folders.rend(); ++it)
    watch::RemoveEmptyFolderBelow(root, *it);
  watch::RemoveEmptyFolderBelow(root, folder);
}

// The folder and those below it that are still on disk.
std::vector<std::string> KeptFolders(const FolderContents& contents, const std::string& folder) {
  std::vector<std::string> kept;
  if (watch::IsDirectory(folder)) kept.push_back(folder);
  for (const std::string& below : contents.folders)
    if (watch::IsDirectory(below)) kept.push_back(below);
  return kept;
}

}  // namespace

void ApplyRemoteFolderDeletion(WorkerContext& ctx, const std::string& folder_id, const std::string& path,
                               const std::string& deleted_at) {
  const std::string root = watch::BackupRootOf(ctx.db, path);
  // Neither what lies behind a link on the way is looked at nor the index changed (logged).
  if (!watch::OpenFolderBelow(root, path).Ok()) return;
  std::unique_lock landing(ctx.engine.LandingChanges);
  const FolderContents contents = ContentsOf(ctx, root, path, deleted_at);
  const bool keeps_files = !contents.unsent.empty();
  // Only what this removes is marked: a folder that keeps files stays the user's, and a change
  // made in it meanwhile (a rename, a new file) must still reach the service.
  auto own = MarkOwn(ctx, keeps_files ? contents.sent : std::vector{path});
  if (keeps_files) {
    base::WriteErrorLog(kTag, "Kept " + std::to_string(contents.unsent.size()) + " file(s) of " + path +
                                   ", deleted elsewhere: they were made or changed here and go up again");
    RemoveSentFiles(ctx, root, contents, path, deleted_at);
  } else if (watch::RecycleFolder(root, path)) {
    base::WriteTraceLog(kTag, "Recycled, deleted elsewhere: " + path);
    ++ctx.engine.nDeleteFolderCount;
  } else {
    base::WriteErrorLog(kTag, "Cannot recycle " + path);
  }
  // Marked deleted either way: the service has deleted it.
  try {
    store::Transaction transaction(ctx.db);
    MarkFolderDeleted(ctx, folder_id);
    // The folders kept for their files are new to the service now; their old rows would make
    // them revivals of the deleted ones.
    if (keeps_files)
      for (const std::string& folder : KeptFolders(contents, path))
        ctx.db.Execute("delete from folderlist where local_path = ?", {folder});
    transaction.Commit();
  } catch (const store::DatabaseError& e) {
    base::WriteErrorLog(kTag, e.what());
    return;
  }
  landing.unlock();
  if (keeps_files) QueueNewTree(ctx, path);
}

}  // namespace vh::sync
