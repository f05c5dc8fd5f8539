#include "sync/upload_report.h"


#include "platform/stoppable_thread.h"
#include "base/base64.h"
#include "base/error_log.h"
#include "sync/index_record.h"
#include "sync/upload_conflict.h"
#include "sync/upload_reply.h"
#include "base/paths.h"
#include "web/signature.h"
#include "web/web_request.h"

namespace vh::sync {
namespace {

// The event's act for the codes that store a version.
const char* EventActOf(int code) {
  switch (code) {
    case 1: return "add";
    case 2: return "Restore";
    default: return "Edit";
  }
}

void RecordVersion(WorkerContext& ctx, const UploadReportInfo& report, const UploadReply& reply,
                   bool with_event) {
  const std::string path = report.Path();
  RecordIndexedVersion(ctx.db, {ctx.userid, report.folder_id, report.file_name, path, report.md5,
                                reply.Line(3), reply.Version(), report.size, ctx.pcid, reply.Line(4)});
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
                     const std::vector<std::string>& lines) {
  const UploadReply reply(lines);
  switch (reply.code) {
    case 1:
    case 2:
    case 5:
      RecordVersion(ctx, report, reply, true);
      break;
    case 3:
    case 4:
      RecordVersion(ctx, report, reply, false);
      break;
    case kConflictCode:
      MoveConflictAside(ctx, report, reply);
      break;
    default:
      base::WriteErrorLog("UploadFileInfoToWeb1", reply.Text() + "_" + ctx.web.base_url +
                                                       kUploadReportPath + "_" + report.Path());
  }
  return reply.code;
}

int ReportUploadedFile(WorkerContext& ctx, const UploadReportInfo& report) {
  const std::string user = std::to_string(ctx.userid);
  const std::string computer = std::to_string(ctx.pcid);
  const std::string version = std::to_string(report.version);
  const std::string size = std::to_string(report.size);
  const web::FormFields fields = {
      "userid=" + user,
      "folderid=" + report.folder_id,
      "s3fileid=" + report.md5,
      "filename=" + base::Base64Encode(report.file_name),
      "pcid=" + computer,
      "version=" + version,
      "size=" + size,
  };
  const std::string signed_values = user + report.folder_id + report.md5 + computer + version + size;
  std::vector<std::string> lines;
  while (!ctx.stop.stop_requested()) {
    const std::string date = web::DateTextNow();
    const std::string signature = web::RequestSignature(signed_values, date, ctx.password_digest);
    if (web::PostToWeb(ctx.web, kUploadReportPath, date, signature, fields, lines, ctx.stop)) {
      const int code = ApplyUploadReply(ctx, report, lines);
      if (IsDecidingCode(code)) return code;
    }
    if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) break;
  }
  return 0;
}

}  // namespace vh::sync
