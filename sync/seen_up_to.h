#pragma once

#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// The service time up to which this computer holds every change the service told it of: the
// time of its last change report, or earlier while a change told before then is still queued or
// being applied. What changed elsewhere at or after it is unknown here, so a folder deleted here
// must not take it (the folder deletion sends this). Empty before the first report.
std::string SeenUpTo(WorkerContext& ctx);

}  // namespace vh::sync
