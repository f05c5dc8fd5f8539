#pragma once

#include <string>

#include "sync/worker_context.h"
#include "watch/file_change.h"

namespace vh::sync {

// Classifies one change a directory watcher reported and queues the matching task, or nothing
// (ignored names, pending uploads, renames the client made itself). Kinds are read from the
// disk now, not when the change happened.
void InsertDatabase(WorkerContext& ctx, watch::TFileOperation operation,
                    const std::string& file_name1, const std::string& file_name2);

}  // namespace vh::sync
