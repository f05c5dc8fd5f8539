#include <memory>
#include <string>
#include <string_view>

#include "service/endpoints.h"
#include "service/index_writer.h"
#include "service/signed_form.h"
#include "service/time_text.h"

namespace vh::service {
namespace {

EndpointReply ReportEndpoint(ServiceContext& context, const httplib::Request& req, const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form, {"userid", "pcid", "reporttime"}, {"userid", "pcid"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  const std::int64_t account = f->signer.id;
  const auto computer = ComputerOfAccount(db, account, (*f)["pcid"]);
  if (!computer) return Refuse("computer of another account", account);

  // Taken before the rows are read, and never past a change still being written: a change made
  // while they are read is reported again next time rather than never.
  const std::string now = context.changes.CommittedUpTo();
  // Inclusive: times have one-second resolution, so a change in the second of the previous
  // reply would otherwise be lost; a row reported twice is harmless. Without a readable time
  // nothing is chosen (the client has not loaded an index yet).
  const std::string& since = (*f)["reporttime"];
  const bool readable = IsServiceTime(since);
  const store::Params params{account, since, *computer, readable ? 1 : 0};

  IndexDocument report(db);
  // A parent before its children, as in the index.
  report.Table("folderlist",
               "select folder_id as folderid, parent_id as prefolderid, folder_name as foldername, act,"
               " modified_at as lastmodifiedtime, computer_id as pcid from subfolders"
               " where account_id = ? and modified_at >= ? and computer_id != ? and ?"
               " order by rowid",
               params,
               {"folderid", "prefolderid", "foldername", "act", "lastmodifiedtime", "pcid"}, {"foldername"});
  report.Table("s3synchronize",
               "select file_id as id, content_id as s3fileid, folder_id as folderid, act,"
               " file_name as filename, version, size, computer_id as pcid,"
               " modified_at as lastmodifiedtime from files"
               " where account_id = ? and modified_at >= ? and computer_id != ? and ?"
               " order by file_id",
               params,
               {"id", "s3fileid", "folderid", "act", "filename", "version", "size", "pcid", "lastmodifiedtime"},
               {"filename"});
  report.Table("reporttime", "select ? as reporttime", {now}, {"reporttime"}, {});
  return {{"1"}, account, "", std::make_shared<const IndexDocument>(std::move(report))};
}

}  // namespace

void AddReportEndpoints(httplib::Server& server, ServiceContext& context) {
  // Signed with the account number followed by the computer number.
  AddFormEndpoint(server, "/interface/win/report_d.php",
                  [&context](const httplib::Request& req, const RequestForm& form) {
                    return ReportEndpoint(context, req, form);
                  });
}

}  // namespace vh::service
