#pragma once

#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

// Compares a file present both locally and in the index, in a check-both slot its dispatcher
// took: computes the local content identity and, when it differs from the indexed one, queues
// the file to be settled (SynchronizeBothSides, served by the simple-synchronisation
// dispatcher). Counts the task as compared and gives the slot back when done.
void CheckBothFileWorker(WorkerContext& ctx, TCheckBothFileInfo task);

}  // namespace vh::sync
