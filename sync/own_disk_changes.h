#pragma once

#include <string>
#include <vector>

#include "sync/worker_context.h"
#include "watch/own_changes.h"

namespace vh::sync {

// Marks the paths as the client's own change while the guard lives (and a moment after); a
// guard of nothing when the context has no record of own changes.
[[nodiscard]] watch::OwnChanges::Guard MarkOwn(
    WorkerContext& ctx, std::vector<std::string> paths,
    watch::OwnChanges::Reach reach = watch::OwnChanges::Reach::kBelowToo);

// Makes the folder, and any missing above it, as the client's own change. Only the folders
// themselves are marked: what the user moves into them the next moment is the user's. False
// (logged under `tag`) when the folder is not there afterwards.
bool MakeFolderAsOwn(WorkerContext& ctx, const std::string& path, const char* tag);

}  // namespace vh::sync
