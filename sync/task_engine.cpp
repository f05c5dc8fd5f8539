/*
 * Implements the engine's default limits, list counting and clearing, and the folder-id waiting
 * that create and rename workers end. A folder create or rename records its target path in
 * pending_folder_paths_ when queued. It removes that path when its worker ends, raises a
 * generation counter under folder_ids_mutex_ and wakes every waiter. WaitForFolderIds compares
 * that counter against the value it read on entry.
 */
#include "sync/task_engine.h"

namespace vh::sync {
namespace {

// Queuing and ending both build the path here, so Remove gets the exact pair Add stored; ParentDir
// "/a" with FolderName "b" gives "/a/b".
std::string PathOf(const TCreateFolderInfo& task) { return task.ParentDir + "/" + task.FolderName; }
// A rename is keyed on its new name, the path that will receive the id.
std::string PathOf(const TRenameFolderInfo& task) { return task.ParentDir + "/" + task.NewFolderName; }

}  // namespace

void TaskEngine::SetDefaultLimits() {
  nUploadFileThreadCount = 30;
  nCreateFolderThreadCount = 1;
  nDownloadFileThreadCount = 30;
  nDeleteFolderThreadCount = 1;
  nDeleteFileThreadCount = 3;
  nRenameFolderThreadCount = 3;
  nRenameFileThreadCount = 3;
  nSimpleFileSynchronizeThreadCount = 3;
  nCheckBothFileThreadCount = 2;
  nReportFileThreadCount = 30;
  nReportFolderThreadCount = 1;
}

// Each Count takes only its own list's lock, so the sum is not taken at one instant.
int TaskEngine::CountPendingTasks() const {
  return CreateFolderList.Count() + RenameFolderList.Count() + DeleteFolderList.Count() +
         RenameFileList.Count() + DeleteFileList.Count() + UploadFileList.Count() +
         DownloadFileList.Count();
}

void TaskEngine::ClearLists() {
  UploadFileList.Clear();
  CreateFolderList.Clear();
  DownloadFileList.Clear();
  DeleteFolderList.Clear();
  DeleteFileList.Clear();
  RenameFolderList.Clear();
  RenameFileList.Clear();
  SimpleFileSynchronizeList.Clear();
  CheckBothFileList.Clear();
  ReportFileList.Clear();
  ReportFolderList.Clear();
  // The pending paths are dropped with their tasks, so FolderIdMayCome stops covering them; no
  // waiter is woken here.
  pending_folder_paths_.Clear();
}

// The path is recorded before the task is appended, so a worker taking it always finds its path
// covered.
void TaskEngine::QueueFolderCreation(TCreateFolderInfo task) {
  pending_folder_paths_.Add(task.guid, PathOf(task));
  CreateFolderList.Append(std::move(task));
}

void TaskEngine::QueueFolderRename(TRenameFolderInfo task) {
  pending_folder_paths_.Add(task.guid, PathOf(task));
  RenameFolderList.Append(std::move(task));
}

void TaskEngine::FolderTaskEnded(const TCreateFolderInfo& task) {
  pending_folder_paths_.Remove(task.guid, PathOf(task));
  FolderIdsChanged();
}

void TaskEngine::FolderTaskEnded(const TRenameFolderInfo& task) {
  pending_folder_paths_.Remove(task.guid, PathOf(task));
  FolderIdsChanged();
}

void TaskEngine::FolderIdsChanged() {
  {
    std::lock_guard lock(folder_ids_mutex_);
    // Raised under the same lock WaitForFolderIds reads it under, so a raise after that read
    // always ends the wait.
    ++folder_ids_generation_;
  }
  folder_ids_changed_.notify_all();
}

bool TaskEngine::WaitForFolderIds(std::stop_token stop, std::chrono::milliseconds limit) {
  std::unique_lock lock(folder_ids_mutex_);
  const std::uint64_t seen = folder_ids_generation_;
  // Ends on a generation change, on the limit or on a stop; the predicate discards spurious wakes.
  folder_ids_changed_.wait_for(lock, stop, limit, [&] { return folder_ids_generation_ != seen; });
  // A timeout still gives true; only a stop gives false.
  return !stop.stop_requested();
}

}  // namespace vh::sync
