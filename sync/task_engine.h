#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <stop_token>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "platform/bounded_semaphore.h"
#include "platform/stoppable_thread.h"
#include "sync/changes_in_flight.h"
#include "sync/landing_paths.h"
#include "sync/pending_folder_paths.h"
#include "sync/task_list.h"
#include "sync/task_records.h"

namespace vh::sync {

// The task machinery the controller owns: eleven lists with their limits and semaphores, the
// counters workers change and the progress monitor reads, and the threads that serve them.
struct TaskEngine {
  void SetDefaultLimits();
  // Entries of the seven lists of local and downloaded work (not the report and check lists).
  int CountPendingTasks() const;
  void ClearLists();

  TaskList<TUploadFileInfo> UploadFileList;
  TaskList<TCreateFolderInfo> CreateFolderList;
  TaskList<TDownloadFileInfo> DownloadFileList;
  TaskList<TDeleteFolderInfo> DeleteFolderList;
  TaskList<TDeleteFileInfo> DeleteFileList;
  TaskList<TRenameFolderInfo> RenameFolderList;
  TaskList<TRenameFileInfo> RenameFileList;
  TaskList<TSimpleFileSynchronizeInfo> SimpleFileSynchronizeList;
  TaskList<TCheckBothFileInfo> CheckBothFileList;
  TaskList<TReportFileInfo> ReportFileList;
  TaskList<TReportFolderInfo> ReportFolderList;

  int nUploadFileThreadCount = 0;
  int nCreateFolderThreadCount = 0;
  int nDownloadFileThreadCount = 0;
  int nDeleteFolderThreadCount = 0;
  int nDeleteFileThreadCount = 0;
  int nRenameFolderThreadCount = 0;
  int nRenameFileThreadCount = 0;
  int nSimpleFileSynchronizeThreadCount = 0;
  int nCheckBothFileThreadCount = 0;
  int nReportFileThreadCount = 0;
  int nReportFolderThreadCount = 0;

  platform::BoundedSemaphore UploadFileSemaphore{0, 30};
  platform::BoundedSemaphore CreateFolderSemaphore{0, 20};
  platform::BoundedSemaphore DownloadFileSemaphore{0, 30};
  platform::BoundedSemaphore DeleteFolderSemaphore{0, 20};
  platform::BoundedSemaphore DeleteFileSemaphore{0, 20};
  platform::BoundedSemaphore RenameFolderSemaphore{0, 20};
  platform::BoundedSemaphore RenameFileSemaphore{0, 20};
  platform::BoundedSemaphore SimpleFileSynchronizeSemaphore{0, 20};
  platform::BoundedSemaphore CheckBothFileSemaphore{0, 30};
  platform::BoundedSemaphore ReportFileSemaphore{0, 30};
  platform::BoundedSemaphore ReportFolderSemaphore{0, 30};

  // Counters: workers change them, the progress monitor reads and resets them.
  std::atomic<int> nTastCount{0}, nUpdateTastCount{0}, nDownloadTastCount{0};
  std::atomic<int> nUploadingCount{0}, nCopyCount{0}, nCheckFileMD5Count{0};
  std::atomic<std::int64_t> nSumUploadingSize{0};
  std::atomic<int> nCreateFolderCount{0}, nRenameFolderCount{0}, nDeleteFolderCount{0};
  std::atomic<int> nRenameFileCount{0}, nDeleteFileCount{0}, nUploadFileCount{0};
  std::atomic<int> nDownloadFileCount{0};
  std::atomic<int> nWatcherDirCount{0}, nSynWatcherDirCount{0};
  std::atomic<int> WatcherPathSytle{1};
  int nRepeatTime = 3000;

  // Start and end bookkeeping of the workers.
  std::mutex TaskCountLock;

  // Workers waiting for a folder's id wake as soon as a folder worker stores one, instead of
  // sleeping a whole repeat time.
  void FolderIdsChanged();
  // Waits until FolderIdsChanged or `limit`; false when the stop came first.
  bool WaitForFolderIds(std::stop_token stop, std::chrono::milliseconds limit);

  // Create and rename folder tasks are queued through these, so that the path each will give an
  // id is known from queuing until its worker ends (FolderTaskEnded, which wakes the waiters).
  void QueueFolderCreation(TCreateFolderInfo task);
  void QueueFolderRename(TRenameFolderInfo task);
  void FolderTaskEnded(const TCreateFolderInfo& task);
  void FolderTaskEnded(const TRenameFolderInfo& task);
  // True while a queued or running create or rename task may give `path`, or a folder above
  // it, an id.
  bool FolderIdMayCome(const std::string& path) const { return pending_folder_paths_.Covers(path); }

  // Reported changes taken off their lists and not yet applied (reports, downloads).
  ChangesInFlight ChangesBeingApplied;

  // Held shared by a worker from putting a change told by the service on disk until the index
  // names it, and exclusively by a folder deletion told by the service while it tells the
  // user's files from the service's: in between, a file that just landed looks made here.
  std::shared_mutex LandingChanges;
  // The downloads between their rename into place and their index row.
  LandingPaths LandingFiles;

  // Set by the first StartEngine: each list has exactly one dispatcher.
  std::atomic<bool> EngineStarted{false};

  // Every background thread; shut-down stops and joins them all.
  platform::ThreadGroup Threads;

 private:
  std::mutex folder_ids_mutex_;
  std::condition_variable_any folder_ids_changed_;
  std::uint64_t folder_ids_generation_ = 0;
  PendingFolderPaths pending_folder_paths_;
};

}  // namespace vh::sync
