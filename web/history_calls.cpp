/*
 * Sends the history requests as signed forms built on AccountForm. The versions and deleted-file
 * listings come back as documents through FetchSignedDocument, using the caller's read time-out.
 * The two purges go through SendSigned, and UsedBytesOfPurge reads their reply.
 */
#include "web/history_calls.h"

#include <algorithm>
#include <charconv>

#include "base/base64.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"
#include "web/account_form.h"

namespace vh::web {
namespace {

namespace field = protocol::field;

// Both name a file: the account and folder, then the name; only the signed fields differ.
OutgoingForm FileForm(const Caller& caller, const std::string& folder_id, const std::string& file_name,
                      bool sign_folder) {
  OutgoingForm form = AccountForm(caller);
  // The versions listing signs the folder id, while the one-file purge sends it unsigned. In both,
  // the name travels as Base64, unsigned.
  if (sign_folder)
    form.Signed(field::kFolderId, folder_id);
  else
    form.Unsigned(field::kFolderId, folder_id);
  form.Unsigned(field::kFileName, base::Base64Encode(file_name));
  return form;
}

}  // namespace

DocumentReply XMLPreviousVersions(const Caller& caller, const FileVersionsRequest& request,
                                  std::chrono::milliseconds read_timeout) {
  return FetchSignedDocument(caller, protocol::kFileVersionsPath,
                             FileForm(caller, request.folder_id, request.file_name, true), read_timeout);
}

DocumentReply XMLDeleteVersions(const Caller& caller, std::chrono::milliseconds read_timeout) {
  return FetchSignedDocument(caller, protocol::kDeletedFilesPath, AccountForm(caller), read_timeout);
}

std::int64_t EmptyDeletedFiles(const Caller& caller) {
  return UsedBytesOfPurge(SendSigned(caller, protocol::kEmptyRecycleBinPath, AccountForm(caller)));
}

std::int64_t EmptyDeletedFiles_onefile(const Caller& caller, const PurgeFileRequest& request) {
  return UsedBytesOfPurge(SendSigned(caller, protocol::kPurgeDeletedFilePath,
                                     FileForm(caller, request.folder_id, request.file_name, false)));
}

std::int64_t UsedBytesOfPurge(const TextReply& reply) {
  if (!reply.delivered) return 0;
  const std::string& line = reply.Line(protocol::kUsedBytesLine);
  // Any non-digit rejects the line, so "-5" or " 12" gives 0 rather than a parsed number.
  if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  std::int64_t used = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), used);
  // from_chars fails on overflow: "9223372036854775807" comes back as is, while one more gives 0.
  return error == std::errc() && end == line.data() + line.size() ? used : 0;
}

}  // namespace vh::web
