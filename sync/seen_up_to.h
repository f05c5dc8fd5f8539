#pragma once

#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// The service time up to which (that second included) this computer holds every change the
// service told it of: the time of its last change report, or the second before a change told
// earlier that is still queued or being applied. What changed elsewhere after it is unknown
// here, so a folder deleted here must not take it (the folder deletion sends this). Empty before
// the first report.
std::string SeenUpTo(WorkerContext& ctx);

}  // namespace vh::sync
