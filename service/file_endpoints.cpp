/*
 * Registers three signed endpoints about file contents and supplies their handlers. The rules
 * given to AddSignedEndpoint name each endpoint's required and signed fields, and two of them also
 * name a folder of the account. Only the upload report asks for a transaction and writes: it reads
 * the computer's name, takes a change stamp, records the upload through the file store and
 * commits. The other two handlers only read version rows.
 */
#include <string>

#include "service/endpoints.h"
#include "service/files.h"
#include "service/folder_tree.h"
#include "service/signed_endpoint.h"
#include "service/time_text.h"
#include "base/base64.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;
using Folder = SignedEndpointRules::Folder;

EndpointReply CheckWebSameFile(SignedCall& call) {
  if (!IsContentId(call[field::kContentId])) return Refuse("bad s3fileid", call.account);
  const bool stored = AccountStoresContent(call.db(), call.account, call[field::kContentId]);
  // The content id alone decides, whatever file or folder holds it. Any version of any of the
  // account's files counts, including files in the recycle bin.
  return {{stored ? protocol::status::kAccepted : protocol::status::kFinalRefusal}, call.account, ""};
}

ReplyLines UploadReply(const UploadOutcome& outcome) {
  const FileRow& row = outcome.current;
  // For example, a new version 3 stored as an edit replies {"5", "", "3", "E", time}, since
  // NewVersion is 5.
  ReplyLines lines = {std::to_string(static_cast<int>(outcome.code)), "",
                      std::to_string(row.version), row.act, row.modified_at};
  if (outcome.code == UploadCode::Conflict) {
    // Line 4 is the time of the client's copy; 5 and 6 describe the version the service kept.
    lines[protocol::upload_line::kConflictName] = base::Base64Encode(outcome.conflict_name);
    lines[protocol::upload_line::kTime] = outcome.stored_at;
    // These are appended after the five fixed lines, so a conflict reply has seven lines.
    lines.push_back(row.modified_at);
    lines.push_back(row.content_id);
  }
  return lines;
}

EndpointReply ReportUpload(SignedCall& call) {
  UploadReport report;
  report.account_id = call.account;
  auto name = DecodeEntryName(call[field::kFileName]);
  auto version = ParseCount(call[field::kVersion]);
  auto size = ParseCount(call[field::kSize]);
  // All three fields are parsed first, then checked in order: name, counts, content id. A request
  // that is bad in several ways names only the first problem.
  if (!name) return Refuse("bad filename", report.account_id);
  if (!version || !size) return Refuse("bad version or size", report.account_id);
  if (!IsContentId(call[field::kContentId])) return Refuse("bad s3fileid", report.account_id);
  report.name = *name;
  report.known_version = *version;
  report.size = *size;
  report.content_id = call[field::kContentId];
  report.computer_id = call.computer;
  report.folder_id = call.folder->id;
  report.folder_deleted = call.folder->deleted;
  store::Database& db = call.db();
  const std::string computer_name = db.QueryText(
      "SELECT computer_name FROM computers WHERE computer_id = ?", {report.computer_id});
  // The stamp's time becomes the stored modified_at and, for a conflict, supplies the digits of
  // the conflict copy's name.
  const ChangeClock::Stamp stamp = call.context.changes.Begin();
  auto outcome = RecordUpload(db, report, computer_name, stamp.Time());
  // Commit is reached only when every row was written.
  if (!outcome) return Refuse("file not written", report.account_id);
  call.Commit();
  return {UploadReply(*outcome), report.account_id, ""};
}

EndpointReply CheckLocalFileIsUpload(SignedCall& call) {
  auto name = DecodeEntryName(call[field::kFileName]);
  if (!name) return Refuse("bad filename", call.account);
  if (!IsContentId(call[field::kContentId])) return Refuse("bad s3fileid", call.account);
  // This looks only at the versions of this name in this folder, whether the file is live or
  // deleted, unlike the account-wide same-content check.
  const bool known = FileHadContent(call.db(), call.folder->id, *name, call[field::kContentId]);
  return {{known ? protocol::status::kAccepted : protocol::status::kFinalRefusal}, call.account, ""};
}

}  // namespace

void AddFileEndpoints(httplib::Server& server, ServiceContext& context) {
  // This endpoint needs neither a folder nor a transaction, since it only reads.
  AddSignedEndpoint(server, context, protocol::kSameContentPath,
                    {.required = {field::kUserId, field::kContentId},
                     .signed_fields = {field::kUserId, field::kContentId}},
                    CheckWebSameFile);
  // Read and written as one step, so two reports of one name are ordered.
  AddSignedEndpoint(server, context, protocol::kUploadReportPath,
                    {.required = {field::kUserId, field::kFolderId, field::kContentId, field::kFileName,
                                  field::kComputerId, field::kVersion, field::kSize},
                     .signed_fields = {field::kUserId, field::kFolderId, field::kContentId,
                                       field::kComputerId, field::kVersion, field::kSize},
                     .transaction = true,
                     .own_computer = true,
                     .folder = Folder::kOfAccount},
                    ReportUpload);
  AddSignedEndpoint(server, context, protocol::kKnownContentPath,
                    {.required = {field::kUserId, field::kFolderId, field::kFileName, field::kContentId},
                     .signed_fields = {field::kUserId, field::kContentId},
                     .folder = Folder::kOfAccount},
                    CheckLocalFileIsUpload);
}

}  // namespace vh::service
