#pragma once

#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// The bodies of the folder workers (the frame is applied around them). Each waits for the
// folder id it needs, asks the service until it accepts, then records the change locally.
void CreateFolderWorker(WorkerContext& ctx, TCreateFolderInfo task);
void RenameFolderWorker(WorkerContext& ctx, TRenameFolderInfo task);
void DeleteFolderWorker(WorkerContext& ctx, TDeleteFolderInfo task);

// Marks a folder and its whole subtree deleted in the local index and drops their file rows.
void MarkFolderDeleted(WorkerContext& ctx, const std::string& folder_id);

}  // namespace vh::sync
