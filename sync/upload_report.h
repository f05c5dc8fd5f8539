#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sync/worker_context.h"
#include "web/file_calls.h"

namespace vh::sync {

// One file's report to the web interface.
struct UploadReportInfo {
  std::string parent_dir;
  std::string file_name;
  std::string folder_id;
  std::string md5;
  std::int64_t size = 0;
  // The version this computer holds as current; 0 for a name it has never seen, so that a name
  // another computer made meanwhile is a conflict (both kept), not an edit that supersedes it.
  std::int64_t version = 0;

  std::string Path() const;
};

// Reports the file until the service decides (reply codes 1 to 6), acting on the code in the
// local index, the event history and, for a conflict, on disk. Other replies are logged and the
// report repeated after ctx.repeat_time. Returns the deciding code, or 0 when stopped first.
int ReportUploadedFile(WorkerContext& ctx, const UploadReportInfo& report);

// Acts on one delivered reply; returns its code. Codes outside 1 to 6 only write the error log.
int ApplyUploadReply(WorkerContext& ctx, const UploadReportInfo& report,
                     const web::UploadReportReply& reply);

}  // namespace vh::sync
