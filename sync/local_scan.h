#pragma once

#include <string>
#include <vector>

#include "store/database.h"
#include "sync/worker_context.h"

namespace vh::sync {

// What the local passes of reconciliation and rescans share: listing a folder and the index
// row and comparison task of a file found there.

struct LocalEntry {
  std::string name;
  bool is_folder = false;
};
// The folders and the files (ignored names left out) of one folder; names that are not UTF-8
// are logged and left out. Links, sockets and the like are never part of a backup. The client's
// own temporary files go to `own_temporary` when given.
std::vector<LocalEntry> ListLocalEntries(const std::string& path,
                                         std::vector<std::string>* own_temporary = nullptr);

// The index's row of the folder at a local path: a live folder before a deleted one of the same
// path (a folder deleted here and made again elsewhere under that name has both).
store::ResultTable FindFolderRow(store::Database& db, const std::string& path);

// The index row of the file `name` in the folder at `parent` (no row when the index does not
// know it).
store::ResultTable FindFileRow(store::Database& db, const std::string& parent,
                               const std::string& name);

// Queues the comparison of the file with its index row `row` (the both-sides check).
void QueueCheckBothFile(WorkerContext& ctx, const store::ResultTable& row,
                        const std::string& parent, const std::string& name);

}  // namespace vh::sync
