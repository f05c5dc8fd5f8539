/*
 * Starts one dispatcher thread on engine.Threads for each task kind that has a worker, each
 * pairing a task list with its semaphore. A second call returns false before anything runs. The
 * check-both and report dispatchers start first. Then the configured slot counts are released to
 * every semaphore except check-both's, and the remaining dispatchers start.
 */
#include "sync/engine_start.h"

#include <string>

namespace vh::sync {
namespace {

template <typename Record>
void StartDispatcher(TaskEngine& engine, TaskList<Record>& list, platform::BoundedSemaphore& slots,
                     const WorkerFn<Record>& worker, std::string kind,
                     BeforeTake before_take = {}) {
  // A kind without a worker gets no thread, so its tasks stay queued.
  if (!worker) return;
  // engine, list and slots are captured by reference and must outlive the thread. The worker, kind
  // and hook are captured by value.
  engine.Threads.Start([&engine, &list, &slots, worker, kind = std::move(kind),
                        before_take = std::move(before_take)](std::stop_token stop) {
    RunDispatcher(list, slots, engine.Threads, worker, kind, stop, before_take);
  });
}

}  // namespace

bool StartEngine(TaskEngine& engine, const Workers& workers) {
  // exchange returns the earlier value, so only the first caller passes. Nothing here resets the
  // flag.
  if (engine.EngineStarted.exchange(true)) return false;
  TaskEngine& e = engine;

  // Its slots were given at start-up; the comparisons queued by rescans are served as well.
  StartDispatcher(e, e.CheckBothFileList, e.CheckBothFileSemaphore, workers.CheckBothFile,
                  "CheckBothFileWorker");
  // The report-file dispatcher gets a before-take hook built from the report-folder list, its
  // semaphore and its thread count.
  StartDispatcher(e, e.ReportFileList, e.ReportFileSemaphore, workers.ReportFile,
                  "ReportFileWorker", AfterReportFolders(e.ReportFolderList, e.ReportFolderSemaphore,
                                     e.nReportFolderThreadCount));
  StartDispatcher(e, e.ReportFolderList, e.ReportFolderSemaphore, workers.ReportFolder,
                  "ReportFolderWorker");

  // Refused releases (a limit above the semaphore's maximum) leave the semaphore unchanged.
  e.UploadFileSemaphore.Release(e.nUploadFileThreadCount);
  e.CreateFolderSemaphore.Release(e.nCreateFolderThreadCount);
  e.DownloadFileSemaphore.Release(e.nDownloadFileThreadCount);
  e.DeleteFolderSemaphore.Release(e.nDeleteFolderThreadCount);
  e.DeleteFileSemaphore.Release(e.nDeleteFileThreadCount);
  e.RenameFolderSemaphore.Release(e.nRenameFolderThreadCount);
  e.RenameFileSemaphore.Release(e.nRenameFileThreadCount);
  e.SimpleFileSynchronizeSemaphore.Release(e.nSimpleFileSynchronizeThreadCount);
  // The report dispatchers were started above but receive their slots only here. Check-both's
  // semaphore gets no release in this function.
  e.ReportFileSemaphore.Release(e.nReportFileThreadCount);
  e.ReportFolderSemaphore.Release(e.nReportFolderThreadCount);

  StartDispatcher(e, e.SimpleFileSynchronizeList, e.SimpleFileSynchronizeSemaphore,
                  workers.SimpleFileSynchronize, "SimpleFileSynchronizeWorker");
  StartDispatcher(e, e.CreateFolderList, e.CreateFolderSemaphore, workers.CreateFolder,
                  "CreateFolderWorker");
  StartDispatcher(e, e.RenameFolderList, e.RenameFolderSemaphore, workers.RenameFolder,
                  "RenameFolderWorker");
  StartDispatcher(e, e.DeleteFolderList, e.DeleteFolderSemaphore, workers.DeleteFolder,
                  "DeleteFolderWorker");
  // Only the upload dispatcher is given the SmallestUploadFirst hook on its list.
  StartDispatcher(e, e.UploadFileList, e.UploadFileSemaphore, workers.UploadFile,
                  "UploadFileWorker", SmallestUploadFirst(e.UploadFileList));
  StartDispatcher(e, e.RenameFileList, e.RenameFileSemaphore, workers.RenameFile,
                  "RenameFileWorker");
  StartDispatcher(e, e.DeleteFileList, e.DeleteFileSemaphore, workers.DeleteFile,
                  "DeleteFileWorker");
  StartDispatcher(e, e.DownloadFileList, e.DownloadFileSemaphore, workers.DownloadFile,
                  "DownloadFileWorker");
  // Reached only by the first call, after every dispatcher with a worker has been started.
  return true;
}

}  // namespace vh::sync
