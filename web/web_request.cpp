#include "web/web_request.h"

#include "platform/stoppable_thread.h"
#include "base/error_log.h"
#include "web/reply_text.h"
#include "web/signature.h"

namespace vh::web {
namespace {

using Kind = DeliveryFailure::Kind;

void SetFailure(DeliveryFailure* failure, Kind kind, std::string detail) {
  // A null pointer means the caller wants no reason. When a pointer is given, every exit of
  // SendForm writes it, so no stale reason survives.
  if (failure != nullptr) *failure = {kind, std::move(detail)};
}

// Transport failures are not logged here: the callers retry, and a log line per attempt of an
// unreachable service would say nothing new.
bool SendForm(const WebContext& ctx, std::string_view path, const std::string& date,
              const std::string& signature, const FormFields& fields,
              std::chrono::milliseconds read_timeout, std::stop_token stop, HttpResponse& response,
              DeliveryFailure* failure = nullptr) {
  HttpRequest request;
  std::string proxy_problem;
  // A bad proxy setting stops the request before any connection is made.
  if (!PrepareServiceRequest(ctx, path, read_timeout, request, &proxy_problem)) {
    SetFailure(failure, Kind::kProxySetting, proxy_problem);
    return false;
  }
  request.headers.emplace_back("date", date);
  request.headers.emplace_back("Authorization", signature);
  request.body = EncodeFormBody(fields);
  request.stop = std::move(stop);
  response = PerformRequest(request);
  if (!response.delivered) {
    SetFailure(failure, Kind::kNoAnswer, response.error);
    return false;
  }
  // Any status below 400 counts as delivered, including a 3xx the transport hands back.
  if (response.status >= 400) {
    SetFailure(failure, Kind::kHttpStatus, "HTTP status " + std::to_string(response.status));
    return false;
  }
  SetFailure(failure, Kind::kNone, {});
  return true;
}

}  // namespace

bool PostToWeb(const WebContext& ctx, std::string_view path, const std::string& date,
               const std::string& signature, const FormFields& fields,
               std::vector<std::string>& lines, std::stop_token stop, DeliveryFailure* failure) {
  // Cleared first, so a failed call never leaves lines from an earlier reply.
  lines.clear();
  HttpResponse response;
  if (!SendForm(ctx, path, date, signature, fields, kPostReadTimeout, std::move(stop), response, failure))
    return false;
  const std::string text = DecodeReplyText(response.body, response.content_type);
  lines = SplitReplyLines(text);
  if (lines.empty()) {
    SetFailure(failure, Kind::kEmptyReply, "empty reply");
    return false;
  }
  // A "0" reply is logged with its text and full URL, yet still returned as delivered so the
  // caller decides.
  if (lines[0] == "0") base::WriteErrorLog("PostToWeb", text + "_" + ctx.base_url + std::string(path));
  return true;
}

bool PostForDocument(const WebContext& ctx, std::string_view path, const std::string& date,
                     const std::string& signature, const FormFields& fields,
                     std::chrono::milliseconds read_timeout, std::string& bytes,
                     std::stop_token stop) {
  bytes.clear();
  HttpResponse response;
  if (!SendForm(ctx, path, date, signature, fields, read_timeout, std::move(stop), response))
    return false;
  bytes = std::move(response.body);
  return true;
}

bool PostUntilDecided(const WebContext& ctx, std::string_view path, const FormFields& fields,
                      std::string_view signed_fields, std::string_view password_digest,
                      std::chrono::milliseconds repeat_time, std::stop_token stop,
                      std::vector<std::string>* last_lines) {
  std::vector<std::string> lines;
  while (!stop.stop_requested()) {
    // Date and signature are made anew for each attempt, because the signature is computed over
    // that date.
    const std::string date = DateTextNow();
    const std::string signature = RequestSignature(signed_fields, date, password_digest);
    if (PostToWeb(ctx, path, date, signature, fields, lines, stop)) {
      if (last_lines != nullptr) *last_lines = lines;
      if (lines[0] == "1") return true;
      if (lines[0] == "9") return false;
    }
    // Undelivered attempts wait too, so an unreachable service does not keep a thread spinning.
    if (!platform::SleepFor(stop, repeat_time)) return false;
  }
  // Reached only when a stop was requested before an attempt began.
  return false;
}

}  // namespace vh::web
