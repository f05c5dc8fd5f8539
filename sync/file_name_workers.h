#pragma once

#include <chrono>

#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

// How long a rename or deletion waits before the name is reported gone: programs that save by
// moving the file aside or deleting it, then writing it anew, have it back by then.
inline constexpr std::chrono::milliseconds kNameSettleTime{3000};

// The bodies of the file name workers (the frame is applied around them). Both report a name
// gone from a backup folder, but only a name the local index knows (the service has it), and
// then drop its index row.
//
// Both wait kNameSettleTime (or `settle`) first and are dropped when a file is back at the old
// name by then.
//
// A rename reports the old name and queues an upload of the new one, whose content the
// service already has, so other computers see the new name without waiting for its next edit.
void RenameFileWorker(WorkerContext& ctx, TRenameFileInfo task);
void RenameFileWorker(WorkerContext& ctx, TRenameFileInfo task, std::chrono::milliseconds settle);
// An accepted deletion is written to the event log.
void DeleteFileWorker(WorkerContext& ctx, TDeleteFileInfo task);
void DeleteFileWorker(WorkerContext& ctx, TDeleteFileInfo task, std::chrono::milliseconds settle);

}  // namespace vh::sync
