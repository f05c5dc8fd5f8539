#pragma once

#include "sync/upload_report.h"
#include "sync/worker_context.h"
#include "web/file_calls.h"

namespace vh::sync {

// Reply code 6: another computer stored a version of this name that this one has not seen. The
// service kept our content under a new name; the local file is moved to that name and
// the service's version is fetched into the old one. The download is queued only when the move
// succeeded, so local content is never written over; a name that could leave the folder is
// refused and nothing changes.
void MoveConflictAside(WorkerContext& ctx, const UploadReportInfo& report, const web::UploadReportReply& reply);

}  // namespace vh::sync
