/*
 * Sends signed requests whose replies are kept as raw bytes rather than text lines.
 * FetchSignedDocument takes the current date text, signs the form's signed fields with that date
 * and the account's password digest, and posts the form once. The index and change-report fetches
 * only build their form, with the account and computer numbers signed and the since-time unsigned,
 * and pass it on.
 */
#include "web/document_calls.h"

#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "web/signature.h"
#include "web/web_request.h"

namespace vh::web {
namespace {

namespace field = protocol::field;

DocumentReply Fetch(const Caller& caller, const char* path, const char* since_field,
                    const std::string& since, std::chrono::milliseconds read_timeout) {
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(caller.userid))
      .Signed(field::kComputerId, std::to_string(caller.pcid))
      .Unsigned(since_field, since);
  return FetchSignedDocument(caller, path, form, read_timeout);
}

}  // namespace

DocumentReply FetchSignedDocument(const Caller& caller, const char* path, const OutgoingForm& form,
                                  std::chrono::milliseconds read_timeout) {
  // The date is taken once so that the signature and the request carry the same text; a second
  // call could give a different date.
  const std::string date = DateTextNow();
  const std::string signature = RequestSignature(form.SignedText(), date, caller.password_digest);
  DocumentReply reply;
  // delivered reflects only whether the transfer finished; the bytes are passed on unchecked.
  reply.delivered = PostForDocument(caller.web, path, date, signature, form.Fields(), read_timeout,
                                    reply.bytes, caller.stop);
  return reply;
}

DocumentReply FetchIndex(const Caller& caller, const IndexRequest& request,
                         std::chrono::milliseconds read_timeout) {
  return Fetch(caller, protocol::kIndexPath, field::kLastDownload, request.last_download, read_timeout);
}

DocumentReply FetchChangeReport(const Caller& caller, const ChangeReportRequest& request,
                                std::chrono::milliseconds read_timeout) {
  return Fetch(caller, protocol::kReportPath, field::kReportTime, request.report_time, read_timeout);
}

}  // namespace vh::web
