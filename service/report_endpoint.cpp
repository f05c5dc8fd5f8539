#include <memory>
#include <string>
#include <string_view>

#include "service/endpoints.h"
#include "service/index_writer.h"
#include "service/signed_endpoint.h"
#include "service/time_text.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;

EndpointReply ReportEndpoint(SignedCall& call) {
  store::Database& db = call.db();
  const std::int64_t account = call.account;

  // Taken before the rows are read, and never as late as a change still being written: a change
  // made while they are read is reported again next time rather than never.
  const std::string now = call.context.changes.CompleteUpTo();
  // Inclusive: times have one-second resolution, so a change in the second of the previous
  // reply would otherwise be lost; a row reported twice is harmless. Without a readable time
  // nothing is chosen (the client has not loaded an index yet).
  const std::string& since = call[field::kReportTime];
  const bool readable = IsServiceTime(since);
  // Up to `now` only: a change stamped later (a stamp may lie a second ahead of the clock) comes
  // with the next report, so one that has seen this report has seen exactly what is stamped up
  // to `now`.
  const store::Params params{account, since, now, call.computer, readable ? 1 : 0};

  IndexDocument report(db);
  // A parent before its children, as in the index.
  report.Table("folderlist",
               "select folder_id as folderid, parent_id as prefolderid, folder_name as foldername, act,"
               " modified_at as lastmodifiedtime, computer_id as pcid from subfolders"
               " where account_id = ? and modified_at >= ? and modified_at <= ? and computer_id != ? and ?"
               " order by rowid",
               params,
               {"folderid", "prefolderid", "foldername", "act", "lastmodifiedtime", "pcid"}, {"foldername"});
  report.Table("s3synchronize",
               "select file_id as id, content_id as s3fileid, folder_id as folderid, act,"
               " file_name as filename, version, size, computer_id as pcid,"
               " modified_at as lastmodifiedtime from files"
               " where account_id = ? and modified_at >= ? and modified_at <= ? and computer_id != ? and ?"
               " order by file_id",
               params,
               {"id", "s3fileid", "folderid", "act", "filename", "version", "size", "pcid", "lastmodifiedtime"},
               {"filename"});
  report.Table("reporttime", "select ? as reporttime", {now}, {"reporttime"}, {});
  return {{protocol::status::kAccepted}, account, "", std::make_shared<const IndexDocument>(std::move(report))};
}

}  // namespace

void AddReportEndpoints(httplib::Server& server, ServiceContext& context) {
  AddSignedEndpoint(server, context, protocol::kReportPath,
                    {.required = {field::kUserId, field::kComputerId, field::kReportTime},
                     .signed_fields = {field::kUserId, field::kComputerId},
                     .own_computer = true},
                    ReportEndpoint);
}

}  // namespace vh::service
