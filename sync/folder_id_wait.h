#pragma once

#include <functional>
#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// What a worker waiting for a folder's id does once no queued or running create or rename task
// can give the folder one.
enum class WhenNoIdCanCome {
  kGiveUp,         // the wait ends
  kCreateIfThere,  // a folder still on disk is queued for creation, with its contents, and
                   // waited for; one that is gone ends the wait
};

// The id of the folder at `path`, waited for while a task may still store it. Empty when the
// wait ends without one, at shut-down, or as soon as `still_wanted` (checked after each pause)
// says the worker no longer needs it.
std::string WaitForFolderId(WorkerContext& ctx, const std::string& path, WhenNoIdCanCome when,
                            const std::function<bool()>& still_wanted = {});

// Queues the folder at `path` for creation with its contents when it is on disk inside a backup
// folder and the index has no id for it; false when it does not qualify.
bool QueueUnknownFolder(WorkerContext& ctx, const std::string& path);

}  // namespace vh::sync
