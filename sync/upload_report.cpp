/*
 * Reports an uploaded file to the web service and applies each answer locally. ReportUploadedFile
 * repeats the request, pausing ctx.repeat_time between tries, until a delivered reply is decided
 * or a stop is requested. Each delivered reply passes through ApplyUploadReply, which by its code
 * records the version in the index, moves a conflicting file aside, or logs the reply.
 */
#include "sync/upload_report.h"


#include "platform/stoppable_thread.h"
#include "base/error_log.h"
#include "sync/index_record.h"
#include "sync/upload_conflict.h"
#include "base/paths.h"
#include "protocol/endpoints.h"
#include "protocol/replies.h"

namespace vh::sync {
namespace {

// The event's act for the codes that store a version.
const char* EventActOf(int code) {
  switch (code) {
    case 1: return "add";
    case 2: return "Restore";
    // Only codes 1, 2 and 5 reach this with an event, so code 5 is logged as Edit.
    default: return "Edit";
  }
}

void RecordVersion(WorkerContext& ctx, const UploadReportInfo& report, const web::UploadReportReply& reply,
                   bool with_event) {
  const std::string path = report.Path();
  // Act, version and time come from the reply, while MD5 and size come from the local report.
  RecordIndexedVersion(ctx.db, {ctx.userid, report.folder_id, report.file_name, path, report.md5,
                                reply.act, reply.version, report.size, ctx.pcid, reply.time});
  if (!with_event) return;
  ctx.db.Execute(
      "insert into operationlog(userid,logtype,proid,selfid,logname,act,filesize,pcid,local_path)"
      "values(?,'file',?,?,?,?,?,?,?)",
      {ctx.userid, report.folder_id, report.md5, report.file_name,
       std::string(EventActOf(reply.code)), report.size, ctx.pcid, path});
}

}  // namespace

std::string UploadReportInfo::Path() const { return base::JoinPath(parent_dir, file_name); }

int ApplyUploadReply(WorkerContext& ctx, const UploadReportInfo& report,
                     const web::UploadReportReply& reply) {
  switch (reply.code) {
    case 1:
    case 2:
    case 5:
      RecordVersion(ctx, report, reply, true);
      break;
    // Codes 3 and 4 update the index but write no event-history row.
    case 3:
    case 4:
      RecordVersion(ctx, report, reply, false);
      break;
    case protocol::upload_line::kConflictCode:
      MoveConflictAside(ctx, report, reply);
      break;
    default:
      base::WriteErrorLog("UploadFileInfoToWeb1", reply.Text() + "_" + ctx.web.base_url +
                                                       protocol::kUploadReportPath + "_" + report.Path());
  }
  return reply.code;
}

int ReportUploadedFile(WorkerContext& ctx, const UploadReportInfo& report) {
  const web::Caller caller = ctx.ServiceCaller();
  const web::UploadReportRequest request{report.folder_id, report.md5, report.file_name,
                                         report.version, report.size};
  while (!ctx.stop.stop_requested()) {
    const web::UploadReportReply reply = web::ReportUpload(caller, request);
    if (reply.delivered) {
      // Delivered replies that are not decided are applied too, so an unknown code is logged on
      // every try.
      ApplyUploadReply(ctx, report, reply);
      if (reply.Decided()) return reply.code;
    }
    // A stop request makes SleepFor return false, which ends the loop with result 0.
    if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) break;
  }
  return 0;
}

}  // namespace vh::sync
