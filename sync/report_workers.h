#pragma once

#include "sync/worker_context.h"

namespace vh::sync {

// The bodies of the report workers (the frame is applied around them): a change made on another
// computer is carried out here, on disk and in the local index.

// A new or changed file is recorded in the index and queued for download; a deleted one is
// removed here, but only while it still holds the content the index knew (a local edit not yet
// backed up is queued for upload instead).
void ReportFileWorker(WorkerContext& ctx, TReportFileInfo task);

// A folder is created, renamed or moved, revived, or recycled and marked deleted with its
// subtree.
void ReportFolderWorker(WorkerContext& ctx, TReportFolderInfo task);

}  // namespace vh::sync
