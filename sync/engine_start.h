#pragma once

#include <stop_token>

#include "sync/dispatcher.h"
#include "sync/task_engine.h"

namespace vh::sync {

// The worker of each kind. A kind left empty is not served: its tasks stay queued.
struct Workers {
  WorkerFn<TUploadFileInfo> UploadFile;
  WorkerFn<TCreateFolderInfo> CreateFolder;
  WorkerFn<TDownloadFileInfo> DownloadFile;
  WorkerFn<TDeleteFolderInfo> DeleteFolder;
  WorkerFn<TDeleteFileInfo> DeleteFile;
  WorkerFn<TRenameFolderInfo> RenameFolder;
  WorkerFn<TRenameFileInfo> RenameFile;
  WorkerFn<TSimpleFileSynchronizeInfo> SimpleFileSynchronize;
  WorkerFn<TCheckBothFileInfo> CheckBothFile;
  WorkerFn<TReportFileInfo> ReportFile;
  WorkerFn<TReportFolderInfo> ReportFolder;
};

// Starts a comparison worker for every check-both task queued now, without waiting for slots
// (the workers take them), and returns when the list is empty. Tasks queued later stay queued.
void CheckBothFileDispatcher(TaskEngine& engine, const WorkerFn<TCheckBothFileInfo>& worker,
                             std::stop_token stop);

// Starts the engine once the start-up reconciliation is over, on engine.Threads: the
// check-both drain, the report dispatchers, the slots of every list but check-both, then the
// other dispatchers. Returns false, doing nothing, when the engine was started before.
bool StartEngine(TaskEngine& engine, const Workers& workers);

}  // namespace vh::sync
