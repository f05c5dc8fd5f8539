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
// A deletion sent with `seen` leaves on the service what another computer changed after that
// time; of those files, one here with the content its row names keeps its row, so that it is not
// taken for a file this computer never heard of and sent up again (which would bring it back if
// another computer deleted it meanwhile).
void MarkFolderDeleted(WorkerContext& ctx, const std::string& folder_id, const std::string& seen = {});

}  // namespace vh::sync
