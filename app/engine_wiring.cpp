/*
 * Wires the synchronisation engine to the controller once sign-in is done. BuildWorkerContext
 * gathers the connections, identity and callbacks that workers and reconciliation use.
 * StartReconciliation scans a bound folder on a thread, adds its watcher, and posts
 * WMUserFinishSync when the finished scans reach nWatcherDirCount. HandleFinishSync, on the loop
 * thread, marks the first synchronisation done, starts the work timers, intake and report poll
 * while they are pending, and hands StartEngine one worker function per task kind.
 */
#include "app/controller.h"
#include "app/messages.h"
#include "base/error_log.h"
#include "sync/check_both_worker.h"
#include "sync/download_worker.h"
#include "sync/simple_sync_worker.h"
#include "sync/engine_start.h"
#include "sync/file_name_workers.h"
#include "sync/folder_workers.h"
#include "sync/report_workers.h"
#include "sync/reconciliation.h"
#include "sync/upload_worker.h"
#include "sync/worker_frame.h"
#include "watch/file_ops.h"
#include "web/connectivity.h"

namespace vh::app {
namespace {

// A worker body inside the frame every worker keeps: running counters and the slot returned.
template <typename Record>
sync::WorkerFn<Record> Framed(sync::TaskEngine& engine, platform::BoundedSemaphore& slots,
                              sync::WorkerCounting counting, sync::WorkerContext& context,
                              void (*body)(sync::WorkerContext&, Record)) {
  // engine, slots and context are captured by reference, so they must outlive every worker built
  // here; the stop token is not passed on to the body.
  return [&engine, &slots, counting, &context, body](Record record, std::stop_token) {
    // The frame is a local, so its destructor runs after the body ends, whether the body returns
    // or throws.
    sync::WorkerFrame frame(engine, slots, counting);
    body(context, std::move(record));
  };
}

}  // namespace

void Controller::BuildWorkerContext() {
  // A snapshot: the context keeps the identity as it is now. QuotaGib is called afresh each time,
  // while Web is copied into the connection test's lambda at this point.
  const Identity who = IdentitySnapshot();
  EngineContext.reset(new sync::WorkerContext{
      *this, *SqliteDB, *FS3Storage, Web, *BusyMarks, notifier(), who.account_number, who.computer_number,
      who.account_name, who.password_digest, who.computer_name, CachePath(), who.bucket,
      [this] { return QuotaGib(); }, account.used_bytes, flags.warn_quota,
      flags.warn_disk_space_upload, flags.warn_disk_space_download,
      [this](const std::string& caption, const std::string& text) {
        // Warnings from workers reach the user as kWarningText notices through Publish, which any
        // thread may call.
        Publish(Notice{NoticeId::kWarningText, {caption, text}});
      },
      &OwnDiskChanges, std::chrono::milliseconds(nRepeatTime), shutdown_.get_token(),
      [web = Web](std::stop_token stop) { return web::TestConnect(web, stop); },
      watch::GetFreeDiskSpace});
}

void Controller::StartReconciliation(const std::string& folder_id, const std::string& path) {
  // Recorded on the calling thread before the scan starts, so ReconcileBoundFolder does not start
  // a second scan of the same folder.
  ReconciledFolders.insert(folder_id);
  Threads.Start([this, folder = sync::ReconcileFolder{folder_id, path}](std::stop_token) {
    // Taken before the scan, so the watcher added afterwards treats anything changed since the
    // scan began as possibly missed.
    const auto began = std::chrono::system_clock::now();
    bool done = sync::ReconcileBackupFolder(
        *EngineContext, folder, ReconcileLock, [this](const std::string& step) {
          // A folder bound while the client runs is scanned without taking it back a phase.
          if (phase_ != Phase::kRunning) EnterPhase(Phase::kReconciling, step);
        });
    // A reconciliation that does not finish adds no watcher and is not counted in
    // nSynWatcherDirCount.
    if (!done) return;
    base::WriteInfoLog("Reconcile", "reconciled " + folder.path);
    AddFolderWatcher(folder.folder_id, folder.path, began);
    // Posted only by the increment that makes the two counts equal: with three folders, the third
    // scan to finish posts it.
    if (++nSynWatcherDirCount == nWatcherDirCount) loop().Post({WMUserFinishSync});
  });
}

void Controller::ReconcileBoundFolder(const std::string& folder_id, const std::string& path) {
  // Bound before the index was stored, it was among the folders reconciled then.
  if (!EngineContext || ReconciledFolders.contains(folder_id)) return;
  // Before the first synchronisation has completed, it waits for this folder too.
  if (!flags.first_sync_done) ++nWatcherDirCount;
  StartReconciliation(folder_id, path);
}

void Controller::HandleFinishSync() {
  // Once the phase is kRunning, scans of folders bound later no longer take the client back to
  // kReconciling.
  loop().KillTimer(kTimerStartupAnimation);
  flags.first_sync_done = true;
  EnterPhase(Phase::kRunning);
  // This block clears work_timers_pending, so the timers, intake thread and report poll start only
  // while that flag is set; the lines below it run on every call.
  if (flags.work_timers_pending) {
    loop().StartTimer(kTimerProgressMonitor, std::chrono::milliseconds(100));
    loop().StartTimer(kTimerChangeIntake, std::chrono::milliseconds(10));
    flags.work_timers_pending = false;
    StartChangeIntakeThread();
    StartReportPoll(std::chrono::milliseconds(0));
  }
  StartInternetQueryThread();

  sync::Workers workers;
  // Each task kind has its own semaphore; uploads and downloads are counted as such, and every
  // other framed worker as a plain task.
  workers.UploadFile = Framed<sync::TUploadFileInfo>(*this, UploadFileSemaphore,
                                                     sync::WorkerCounting::kUpload, *EngineContext,
                                                     &sync::UploadFileWorker);
  workers.DownloadFile = Framed<sync::TDownloadFileInfo>(*this, DownloadFileSemaphore,
                                                         sync::WorkerCounting::kDownload,
                                                         *EngineContext, &sync::DownloadFileWorker);
  workers.CreateFolder = Framed<sync::TCreateFolderInfo>(*this, CreateFolderSemaphore,
                                                         sync::WorkerCounting::kTask, *EngineContext,
                                                         &sync::CreateFolderWorker);
  workers.RenameFolder = Framed<sync::TRenameFolderInfo>(*this, RenameFolderSemaphore,
                                                         sync::WorkerCounting::kTask, *EngineContext,
                                                         &sync::RenameFolderWorker);
  workers.DeleteFolder = Framed<sync::TDeleteFolderInfo>(*this, DeleteFolderSemaphore,
                                                         sync::WorkerCounting::kTask, *EngineContext,
                                                         &sync::DeleteFolderWorker);
  // The comparison workers give back the slot their dispatcher took in frames of their own.
  workers.CheckBothFile = [context = EngineContext.get()](sync::TCheckBothFileInfo task, std::stop_token) {
    sync::CheckBothFileWorker(*context, std::move(task));
  };
  workers.SimpleFileSynchronize = [context = EngineContext.get()](
                                      sync::TSimpleFileSynchronizeInfo task, std::stop_token) {
    sync::SimpleFileSynchronizeWorker(*context, std::move(task));
  };
  workers.RenameFile = Framed<sync::TRenameFileInfo>(*this, RenameFileSemaphore,
                                                     sync::WorkerCounting::kTask, *EngineContext,
                                                     &sync::RenameFileWorker);
  workers.DeleteFile = Framed<sync::TDeleteFileInfo>(*this, DeleteFileSemaphore,
                                                     sync::WorkerCounting::kTask, *EngineContext,
                                                     &sync::DeleteFileWorker);
  workers.ReportFile = Framed<sync::TReportFileInfo>(*this, ReportFileSemaphore,
                                                     sync::WorkerCounting::kTask, *EngineContext,
                                                     &sync::ReportFileWorker);
  workers.ReportFolder = Framed<sync::TReportFolderInfo>(*this, ReportFolderSemaphore,
                                                         sync::WorkerCounting::kTask,
                                                         *EngineContext, &sync::ReportFolderWorker);
  sync::StartEngine(*this, workers);
  base::WriteInfoLog("Engine", "first synchronisation completed; engine started");
}

}  // namespace vh::app
