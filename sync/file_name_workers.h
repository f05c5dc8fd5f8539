#pragma once

#include <chrono>

#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

inline constexpr const char* kRenameFilePath = "/interface/win/renamefile_d.php";
inline constexpr const char* kDeleteFilePath = "/interface/win/delonefile_d.php";

// How long a deletion waits before it is reported: programs that save by deleting and
// re-creating a file have it back by then.
inline constexpr std::chrono::milliseconds kDeleteSettleTime{3000};

// The bodies of the file name workers (the frame is applied around them). Both report a name
// gone from a backup folder, but only a name the local index knows (the service has it), and
// then drop its index row.
//
// A rename reports the old name and queues an upload of the new one, whose content the
// service already has, so other computers see the new name without waiting for its next edit.
void RenameFileWorker(WorkerContext& ctx, TRenameFileInfo task);
// A deletion waits kDeleteSettleTime (or `settle`) first and is dropped when the file is back
// by then; an accepted one is written to the event log.
void DeleteFileWorker(WorkerContext& ctx, TDeleteFileInfo task);
void DeleteFileWorker(WorkerContext& ctx, TDeleteFileInfo task, std::chrono::milliseconds settle);

}  // namespace vh::sync
