#pragma once

#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// Applies the service's deletion, at `deleted_at` (service time), of the folder `folder_id`,
// which lies at `path` here. Files below it that the deletion did not cover (made here, changed
// since the index recorded them, or sent up after that time) are not lost with it: they stay where they are, the other files go, and the folders that
// still hold something are sent up again as new folders. Without such files the whole folder
// goes to the trash. Either way the index marks the folder and everything below it deleted. A
// folder reached through a symbolic link is left alone, and its index rows with it (logged).
void ApplyRemoteFolderDeletion(WorkerContext& ctx, const std::string& folder_id, const std::string& path,
                               const std::string& deleted_at);

}  // namespace vh::sync
