#pragma once

#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// The service time up to which (that second included) this computer holds every change the
// service told it of within the folder `folder_id` and below: the time of its last change report,
// or the second before a change told earlier that is still queued or being applied and touches
// that subtree (or a folder not known here yet, which may lie in it). What changed elsewhere after
// it is unknown here, so the folder's deletion must not take it (the deletion sends this). Empty
// before the first report.
std::string SeenUpTo(WorkerContext& ctx, const std::string& folder_id);

}  // namespace vh::sync
