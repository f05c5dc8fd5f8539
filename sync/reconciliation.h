#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// One backup folder's start-up reconciliation: the service's folder tree and file index are
// merged into the local tables and the disk (remote pass, one transaction), then the disk is
// walked for what the service does not know (local pass). Work found is queued on the engine's
// lists; the dispatchers take it once the engine starts. Returns false when stopped.
struct ReconcileFolder {
  std::string folder_id;  // the backup folder's root id
  std::string path;       // where the root lies on this computer
};
bool ReconcileBackupFolder(WorkerContext& ctx, const ReconcileFolder& folder,
                           std::mutex& reconcile_lock,
                           const std::function<void(const std::string& status)>& hint);

}  // namespace vh::sync
