#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "service/attempt_throttle.h"
#include "service/change_clock.h"
#include "protocol/replies.h"
#include "service/index_writer.h"
#include "service/manifest.h"
#include "service/recent_requests.h"
#include "service/reply.h"
#include "service/request_form.h"
#include "service/request_verification.h"
#include "service/time_text.h"
#include "store/database.h"

namespace vh::service {

class ObjectStore;

// What every endpoint may use; lives as long as the server.
struct ServiceContext {
  store::Database& db;
  Manifest manifest;
  std::int64_t quota_gib = 10;
  ObjectStore* objects = nullptr;  // the object store, whose contents some endpoints remove
  AttemptThrottle attempts{ThrottleSettings{}};  // slows sign-in and registration after failures
  RecentRequests recent_requests{kAllowedClockSkewSeconds};  // signed requests, against replays
  ChangeClock changes;  // stamps of reported changes, and the time reports are complete up to
};

// A request body larger than this is refused (413) before it is read.
inline constexpr std::size_t kMaxFormBodyBytes = 1 << 20;

struct EndpointReply {
  ReplyLines lines;
  std::optional<std::int64_t> account;  // the account the request acted for, for the request log
  std::string note;  // why it was refused, for the request log; never a value from the request
  // When set, the reply is this XML document instead of the lines, written as it is read.
  std::shared_ptr<const IndexDocument> document;
  int http_status = 200;
};

// "0": refused, with the reason for the request log (never a value from the request).
inline EndpointReply Refuse(std::string note, std::optional<std::int64_t> account = std::nullopt) {
  return {StatusReply(protocol::status::kFailed), account, std::move(note), nullptr};
}
// "1": accepted.
inline EndpointReply Accept(std::int64_t account) { return {StatusReply(protocol::status::kAccepted), account, "", nullptr}; }

// Holds a sign-in or registration attempt for `account` back while failures ask for it (see
// AttemptThrottle); nothing when it may be checked now. Otherwise the reply: HTTP 503, which the
// client takes for a service it could not reach and asks again later.
std::optional<EndpointReply> AwaitAttemptTurn(ServiceContext& context, const httplib::Request& req,
                                              std::string_view account);

using FormHandler =
    std::function<EndpointReply(ServiceContext&, const httplib::Request&, const RequestForm&)>;

// A POST endpoint at exactly `path`. The raw body is read here (cpp-httplib's own form parser
// refuses bodies over 8 KiB) and decoded; a malformed body is answered "0" without calling the
// handler. The reply goes out as text and one line is written to the request log.
void AddFormEndpoint(httplib::Server& server, ServiceContext& context, const std::string& path,
                     FormHandler handler);

// A GET and POST endpoint at exactly `path` that ignores any body and answers `answer` as the
// whole body (no line end: probes compare the text itself).
void AddProbeEndpoint(httplib::Server& server, const std::string& path, const std::string& answer);

// Answers every POST to a path no endpoint took 404 without reading its body; added last.
void RefuseUnknownPaths(httplib::Server& server);

// The path as the request log shows it: a share's public address is a secret of its owner and
// the members, so a path below "/folder/" is written as "/folder/...".
std::string LoggedPath(const std::string& path);

// The request log's line for a request no endpoint answered (unknown paths, refused bodies):
// method, path, status. The endpoints log their own.
void LogUnansweredRequest(const httplib::Request& req, const httplib::Response& res);

}  // namespace vh::service
