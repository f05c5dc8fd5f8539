#include <string>

#include "service/endpoints.h"
#include "service/files.h"
#include "service/folder_tree.h"
#include "service/signed_form.h"
#include "service/time_text.h"
#include "base/base64.h"

namespace vh::service {
namespace {

EndpointReply CheckWebSameFile(ServiceContext& context, const httplib::Request& req,
                               const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form, {"userid", "s3fileid"}, {"userid", "s3fileid"}, note);
  if (!f) return Refuse(note);
  const std::int64_t account = f->signer.id;
  if (!IsContentId((*f)["s3fileid"])) return Refuse("bad s3fileid", account);
  return {{AccountStoresContent(context.db, account, (*f)["s3fileid"]) ? "1" : "9"}, account, ""};
}

ReplyLines UploadReply(const UploadOutcome& outcome) {
  const FileRow& row = outcome.current;
  ReplyLines lines = {std::to_string(static_cast<int>(outcome.code)), "",
                      std::to_string(row.version), row.act, row.modified_at};
  if (outcome.code == UploadCode::Conflict) {
    // Line 4 is the time of the client's copy; 5 and 6 describe the version the service kept.
    lines[1] = base::Base64Encode(outcome.conflict_name);
    lines[4] = outcome.stored_at;
    lines.push_back(row.modified_at);
    lines.push_back(row.content_id);
  }
  return lines;
}

EndpointReply ReportUpload(ServiceContext& context, const httplib::Request& req,
                           const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form,
                          {"userid", "folderid", "s3fileid", "filename", "pcid", "version", "size"},
                          {"userid", "folderid", "s3fileid", "pcid", "version", "size"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  UploadReport report;
  report.account_id = f->signer.id;
  auto name = DecodeEntryName((*f)["filename"]);
  auto version = ParseCount((*f)["version"]);
  auto size = ParseCount((*f)["size"]);
  if (!name) return Refuse("bad filename", report.account_id);
  if (!version || !size) return Refuse("bad version or size", report.account_id);
  if (!IsContentId((*f)["s3fileid"])) return Refuse("bad s3fileid", report.account_id);
  report.name = *name;
  report.known_version = *version;
  report.size = *size;
  report.content_id = (*f)["s3fileid"];

  // Read and written as one step, so two reports of one name are ordered.
  store::Transaction transaction(db);
  auto computer = ComputerOfAccount(db, report.account_id, (*f)["pcid"]);
  if (!computer) return Refuse("computer of another account", report.account_id);
  auto folder = FindAccountFolder(db, report.account_id, (*f)["folderid"]);
  if (!folder) return Refuse("folder of another account", report.account_id);
  report.computer_id = *computer;
  report.folder_id = folder->id;
  report.folder_deleted = folder->deleted;
  const std::string computer_name = db.QueryText(
      "SELECT computer_name FROM computers WHERE computer_id = ?", {report.computer_id});
  const ChangeClock::Stamp stamp = context.changes.Begin();
  auto outcome = RecordUpload(db, report, computer_name, stamp.Time());
  if (!outcome) return Refuse("file not written", report.account_id);
  transaction.Commit();
  return {UploadReply(*outcome), report.account_id, ""};
}

EndpointReply CheckLocalFileIsUpload(ServiceContext& context, const httplib::Request& req,
                                     const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form, {"userid", "folderid", "filename", "s3fileid"},
                          {"userid", "s3fileid"}, note);
  if (!f) return Refuse(note);
  const std::int64_t account = f->signer.id;
  auto name = DecodeEntryName((*f)["filename"]);
  if (!name) return Refuse("bad filename", account);
  if (!IsContentId((*f)["s3fileid"])) return Refuse("bad s3fileid", account);
  if (!FindAccountFolder(context.db, account, (*f)["folderid"]))
    return Refuse("folder of another account", account);
  const bool known = FileHadContent(context.db, (*f)["folderid"], *name, (*f)["s3fileid"]);
  return {{known ? "1" : "9"}, account, ""};
}

}  // namespace

void AddFileEndpoints(httplib::Server& server, ServiceContext& context) {
  const auto endpoint = [&](const char* path, auto handler) {
    AddFormEndpoint(server, path, [&context, handler](const httplib::Request& req, const RequestForm& form) {
      return handler(context, req, form);
    });
  };
  endpoint("/interface/win/checkwebsamedile_d.php", CheckWebSameFile);
  endpoint("/interface/win/s3uplist_d.php", ReportUpload);
  endpoint("/interface/win/checklocalfileisupload_d.php", CheckLocalFileIsUpload);
}

}  // namespace vh::service
