/*
 * Connects endpoints to a cpp-httplib server. Each one is routed by an escaped literal path, and
 * its body is read up to kMaxFormBodyBytes. The body is then parsed as a form and handled with
 * exceptions caught. The reply goes out as plain text, or as chunked XML when it carries a
 * document, and one line is written to the request log. Requests no endpoint answers (refused
 * bodies, unknown paths) are logged by LogUnansweredRequest, which hides public folder paths with
 * LoggedPath. AwaitAttemptTurn turns the attempt throttle's verdict into a reply.
 */
#include "service/endpoint.h"
#include "protocol/endpoints.h"
#include "protocol/replies.h"

#include <exception>
#include <string_view>

#include "base/error_log.h"
#include "service/request_admission.h"

namespace vh::service {
namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr const char* kXmlType = "text/xml; charset=utf-8";

// cpp-httplib matches paths as regular expressions; ours are literal.
std::string ExactPattern(std::string_view path) {
  std::string pattern;
  for (char c : path) {
    // Every regex metacharacter is escaped, so "/a.b" becomes "/a\.b" and the dot matches only a
    // dot.
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// Reads the whole body, at most kMaxFormBodyBytes; false (status 413 set) when it is larger.
bool ReadBody(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& reader, std::string& body) {
  bool too_large = false;
  if (req.has_header("Content-Length")) {
    // A declared size over the limit is refused without reading a byte.
    const std::string declared = req.get_header_value("Content-Length");
    // More than 9 digits counts as too large without being parsed. The leading "0" makes an empty
    // value read as 0, and a value that does not start with digits also reads as 0, leaving the
    // limit to the loop below. For example, "1048577" exceeds 1 << 20 = 1048576 and is refused.
    too_large = declared.size() > 9 || std::stoull("0" + declared) > kMaxFormBodyBytes;
  }
  if (!too_large) {
    reader([&](const char* data, std::size_t length) {
      // Returning false stops the reader at the first chunk that would pass the limit; the partial
      // body is then discarded.
      if (body.size() + length > kMaxFormBodyBytes) {
        too_large = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
  }
  if (too_large) {
    res.status = 413;
    // The connection is closed rather than reused, because the rest of the body stays unread on
    // it.
    res.set_header("Connection", "close");
  }
  return !too_large;
}

void LogReply(const httplib::Request& req, const EndpointReply& reply) {
  // The result is "document" for an XML reply, otherwise the first reply line, and empty when
  // there are no lines.
  std::string line = req.method + " " + req.path + " account=" +
                     (reply.account ? std::to_string(*reply.account) : std::string("-")) +
                     " result=" + (reply.document ? std::string("document")
                                   : reply.lines.empty() ? std::string()
                                                         : reply.lines.front());
  if (!reply.note.empty()) line += " (" + reply.note + ")";
  base::WriteInfoLog("Request", line);
}

// The document goes out in chunks as its rows are read. One that cannot be read to its end is cut
// off (the chunked body never ends), so that the client never takes a part for the whole.
void SendDocument(httplib::Response& res, std::shared_ptr<const IndexDocument> document) {
  res.set_chunked_content_provider(
      kXmlType, [document = std::move(document)](std::size_t, httplib::DataSink& sink) {
        bool whole = false;
        try {
          // The sink's write result is passed back, so a failed write stops the document from
          // being written further.
          whole = document->Write(
              [&sink](std::string_view piece) { return sink.write(piece.data(), piece.size()); });
        } catch (const std::exception&) {  // the database stayed busy
        }
        if (!whole) {
          base::WriteErrorLog("Request", "a document was cut off before its end");
          return false;
        }
        sink.done();
        return true;
      });
}

void Send(const httplib::Request& req, httplib::Response& res, const EndpointReply& reply) {
  res.status = reply.http_status;
  if (reply.document) SendDocument(res, reply.document);
  else res.set_content(ReplyBody(reply.lines), kTextType);
  LogReply(req, reply);
}

}  // namespace

std::optional<EndpointReply> AwaitAttemptTurn(ServiceContext& context, const httplib::Request& req,
                                              std::string_view account) {
  // Wait may hold this thread until the throttle decides.
  switch (context.attempts.Wait(req.remote_addr, account)) {
    case AttemptThrottle::Turn::Go:
      return std::nullopt;
    case AttemptThrottle::Turn::Busy:
      return EndpointReply{StatusReply(protocol::status::kFailed), std::nullopt, "too many attempts waiting", nullptr, 503};
    case AttemptThrottle::Turn::Stopped:
      break;
  }
  // Stopped breaks out of the switch to this reply.
  return EndpointReply{StatusReply(protocol::status::kFailed), std::nullopt, "service stopping", nullptr, 503};
}

void AddFormEndpoint(httplib::Server& server, ServiceContext& context, const std::string& path,
                     FormHandler handler) {
  server.Post(ExactPattern(path), [&context, handler = std::move(handler)](const httplib::Request& req,
                                                                 httplib::Response& res,
                                                                 const httplib::ContentReader& reader) {
    std::string body;
    // ReadBody has already set 413, so no endpoint log line is written; LogUnansweredRequest logs
    // the request instead.
    if (!ReadBody(req, res, reader, body)) return;
    auto form = RequestForm::Parse(body);
    if (!form) {
      Send(req, res, {FailureReply("malformed form"), std::nullopt, "malformed form"});
      return;
    }
    EndpointReply reply;
    try {
      // An exception from the handler becomes a failure reply with HTTP 200 and no account in the
      // log.
      reply = handler(context, req, *form);
    } catch (const std::exception&) {  // the database could not be read or written in time
      reply = {FailureReply("service error"), std::nullopt, "service error"};
    }
    Send(req, res, reply);
  });
}

void AddProbeEndpoint(httplib::Server& server, const std::string& path, const std::string& answer) {
  const std::string pattern = ExactPattern(path);
  // The GET and POST routes share this lambda, which keeps its own copy of the answer.
  auto send = [answer](const httplib::Request& req, httplib::Response& res) {
    res.status = 200;
    res.set_content(answer, kTextType);
    LogReply(req, {{answer}, std::nullopt, ""});
  };
  server.Get(pattern, send);
  server.Post(pattern, [send](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
    std::string ignored;
    // A POST body is read within the same limit and thrown away; an oversized one gets 413 and no
    // answer.
    if (ReadBody(req, res, reader, ignored)) send(req, res);
  });
}

void RefuseUnknownPaths(httplib::Server& server) {
  // The pattern matches any path, newlines included. Because it is registered last, it receives
  // only POSTs that no earlier route matched.
  server.Post("[\\s\\S]*", [](const httplib::Request&, httplib::Response& res,
                              const httplib::ContentReader&) { RefuseAndClose(res, 404); });
}

std::string LoggedPath(const std::string& path) {
  // For example, "/folder/abc" is logged as "/folder/...".
  return path.starts_with(protocol::kPublicFolderPrefix) ? std::string(protocol::kPublicFolderPrefix) + "..." : path;
}

void LogUnansweredRequest(const httplib::Request& req, const httplib::Response& res) {
  // A 200 means an endpoint already logged the request through LogReply. Refusals such as 404 and
  // 413 are logged here.
  if (res.status == 200) return;  // answered and logged by its endpoint
  base::WriteInfoLog("Request",
                     req.method + " " + LoggedPath(req.path) + " status=" + std::to_string(res.status));
}

}  // namespace vh::service
