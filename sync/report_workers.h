#pragma once

#include "sync/worker_context.h"

namespace vh::sync {

// The bodies of the report workers (the frame is applied around them): a change made on another
// computer is carried out here, on disk and in the local index.

// A new or changed file is queued for download (whose landing records it in the index); a
// deleted one is removed here and recorded as deleted, unless it holds a content the service
// has never stored for that name (an edit made here, queued for upload instead).
void ReportFileWorker(WorkerContext& ctx, TReportFileInfo task);

// A folder is created, renamed or moved, revived, or recycled and marked deleted with its
// subtree.
void ReportFolderWorker(WorkerContext& ctx, TReportFolderInfo task);

}  // namespace vh::sync
