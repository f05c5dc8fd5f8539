#pragma once

#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

// Compares a file present both locally and in the index: takes a check-both slot, computes the
// local content identity and, when it differs from the indexed one, starts a thread that
// settles the file (SynchronizeBothSides). Counts the task as compared and gives the slot back
// when done. A stop ends the wait for a slot and the task with it.
void CheckBothFileWorker(WorkerContext& ctx, TCheckBothFileInfo task);

}  // namespace vh::sync
