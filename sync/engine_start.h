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

// Starts the engine once the start-up reconciliation is over, on engine.Threads: the
// check-both dispatcher, the report dispatchers, the slots of every list but check-both (given
// at start-up), then the other dispatchers. Every dispatcher takes a slot of its kind before it
// starts a worker, so no kind ever has more threads than its limit. Returns false, doing nothing, when the engine was started before.
bool StartEngine(TaskEngine& engine, const Workers& workers);

}  // namespace vh::sync
