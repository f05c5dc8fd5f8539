#pragma once

#include <chrono>
#include <mutex>

#include "sync/reconciliation.h"
#include "sync/worker_context.h"

namespace vh::sync {

// The scan of a backup folder whose watcher lost changes, while the client runs. It compares
// the disk with the local index as it is now (never with the service's tree of the start, which
// the run has moved past) and queues only what differs:
//  - folders the index does not know (or knows as deleted): created on the service;
//  - files the index does not know: uploaded; files whose size differs from the index or whose
//    status changed since `changed_since`: compared with the index (check-both);
//  - what the index knows here and the disk no longer holds: deleted on the service, but only
//    while no download or remote change is under way that could be bringing it.
// A task already queued for the same path is not queued again. Returns false when stopped.
bool RescanBackupFolder(WorkerContext& ctx, const ReconcileFolder& folder,
                        std::chrono::system_clock::time_point changed_since,
                        std::mutex& reconcile_lock);

}  // namespace vh::sync
