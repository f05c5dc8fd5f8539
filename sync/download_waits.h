#pragma once

#include <cstdint>
#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// The waits before a download's content is fetched, so that it is decrypted as it arrives and
// written once. Each ends false at shut-down.

// Until the service answers (ctx.service_reachable; unset counts as reachable).
bool WaitForService(WorkerContext& ctx);

// Until the file system holding `folder` (or, while it is still to be made, its nearest folder
// that exists) has more than `needed` bytes free. The first wait of a run warns once, naming
// `shown_as`. A file system that gives no figure is not waited on: a full disk still fails the
// write.
bool WaitForFreeSpace(WorkerContext& ctx, const std::string& folder, std::int64_t needed,
                      const std::string& shown_as);

}  // namespace vh::sync
