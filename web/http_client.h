#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vh::web {

struct ProxyServer {
  std::string host;
  long port = 8080;
  std::string user;  // no proxy authentication when empty
  std::string password;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Receives the body of a 2xx reply piece by piece; returning false aborts the transfer.
using BodySink = std::function<bool(std::string_view chunk)>;

struct HttpRequest {
  std::string method = "POST";  // GET, POST, PUT, HEAD, DELETE, ...
  std::string url;
  HeaderList headers;  // a header with an empty value is still sent

  // The body: `body`, or when body_fd >= 0, body_length bytes read from body_fd starting at
  // its offset 0 (the descriptor's own position is left alone).
  std::string body;
  int body_fd = -1;
  std::int64_t body_length = 0;

  // Fails the transfer when no byte moves in either direction for this long; zero = never.
  std::chrono::milliseconds read_timeout{0};
  // Zero = libcurl's own default.
  std::chrono::milliseconds connect_timeout{0};

  // Without a proxy here, the request connects directly, unless use_system_proxy asks for the
  // proxy named by the environment (http_proxy, https_proxy, no_proxy).
  std::optional<ProxyServer> proxy;
  bool use_system_proxy = false;

  // A PEM file of certificates trusted in addition to the system's set. Server certificates
  // and host names are always verified.
  std::string ca_file;

  // When set, a 2xx reply's body goes here instead of into HttpResponse::body.
  BodySink body_sink;

  // Ends the transfer at once when a stop is requested.
  std::stop_token stop;
};

enum class TransportFailure {
  kNone,
  kTimedOut,  // connect or read time-out
  kBadReply,  // the server's answer was not a valid HTTP reply, or no reply at all
  kStopped,   // the stop token was triggered
  kOther,     // refused connection, TLS or name failure, aborted body sink, ...
};

struct HttpResponse {
  bool delivered = false;  // a complete HTTP reply arrived, whatever its status
  long status = 0;
  std::string content_type;
  HeaderList headers;  // of the final reply (after redirects)
  std::string body;    // unless it went to the request's body sink
  TransportFailure failure = TransportFailure::kNone;
  std::string error;  // libcurl's text when not delivered
};

// One HTTP exchange (plus its redirects; those of an https request only to https). A connection left open by a request just before, to
// the same server through the same proxy and trusted by the same extra certificate file, is
// used again; one the server has closed meanwhile is replaced without failing the request.
// Never throws; a failure ends as !delivered.
HttpResponse PerformRequest(const HttpRequest& request);

// True when the URL's scheme is https (case ignored).
bool IsHttpsUrl(std::string_view url);

// The value of `name` (case ignored) among the headers; empty when missing.
std::string HeaderValue(const HeaderList& headers, std::string_view name);

}  // namespace vh::web
