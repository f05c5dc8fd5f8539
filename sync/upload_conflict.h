#pragma once

#include "sync/upload_reply.h"
#include "sync/upload_report.h"
#include "sync/worker_context.h"

namespace vh::sync {

// Reply code 6: another computer stored a version of this name that this one has not seen. The
// service kept our content under a new name (line 1); the local file is moved to that name and
// the service's version is fetched into the old one. The download is queued only when the move
// succeeded, so local content is never written over; a name that could leave the folder is
// refused and nothing changes.
void MoveConflictAside(WorkerContext& ctx, const UploadReportInfo& report, const UploadReply& reply);

}  // namespace vh::sync
