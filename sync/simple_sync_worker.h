#pragma once

#include <optional>
#include <string>

#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

// Whether the service knows `md5` as the content of some version of that file of the folder.
// Asks until it answers "1" or "9"; false as well when stopped (callers check the stop).
bool CheckLocalFileIsUpload(WorkerContext& ctx, const std::string& folderid,
                            const std::string& filename, const std::string& md5);

// Content identity of a local file of the backup folder at `root`, read without following a link;
// nothing when it is not a regular file that could be read (a link among them), so that an
// unreadable file is never taken for an empty one. A missing file counts as empty.
std::optional<std::string> ReadableContentMD5(const std::string& root, const std::string& path);

// Settles a file whose local content differs from the indexed version: downloads the indexed
// version over a local content the service already has, uploads an edit made over this
// computer's own version, and otherwise moves the local file aside (uploaded as a new file)
// before the indexed version is downloaded into its name. A failed move aside queues nothing,
// so the local content is never overwritten. Takes and gives back no slot.
void SynchronizeBothSides(WorkerContext& ctx, const TSimpleFileSynchronizeInfo& task);

// The worker a dispatcher starts after taking a slot of the simple-synchronisation semaphore:
// SynchronizeBothSides, then the slot back.
void SimpleFileSynchronizeWorker(WorkerContext& ctx, TSimpleFileSynchronizeInfo task);

}  // namespace vh::sync
