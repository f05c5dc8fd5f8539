#include "web/http_client.h"

#include <curl/curl.h>
#include <signal.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform/ignored_signal.h"
#include "web/connection_pool.h"
#include "web/http_transfer.h"
#include "web/trust_store.h"

namespace vh::web {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 10;
// The longest a transfer waits inside libcurl before it looks at its stop token and idle clock
// again (a stop request also wakes it at once).
constexpr std::chrono::milliseconds kLongestPoll{1000};

void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // With CURLOPT_NOSIGNAL libcurl leaves SIGPIPE to us, and a TLS write to a connection the
    // peer has closed raises it: by default that ends the whole process without a word. The
    // failed write is reported as an error instead. A handler the program set stays.
    platform::IgnoreUnlessHandled(SIGPIPE);
  });
}

// Gives a new TLS connection the shared trust store instead of the one libcurl would parse
// from the system's bundle for every connection.
CURLcode UseTrustStore(CURL*, void* ssl_ctx, void* user) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(user));
  return CURLE_OK;
}

curl_slist* BuildHeaders(const HttpRequest& r) {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : r.headers) {
    // libcurl drops "Name:" with nothing after it; "Name;" sends the header empty.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // No content type the caller did not ask for (it is part of an object store's signature).
  if (HeaderValue(r.headers, "Content-Type").empty()) list = curl_slist_append(list, "Content-Type:");
  // No waiting for "100 Continue" before a body: not every server sends it.
  return curl_slist_append(list, "Expect:");
}

void SetMethod(CURL* easy, const HttpRequest& r, curl_off_t body_length) {
  if (r.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    return;
  }
  if (r.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    return;
  }
  if (r.method == "PUT") {
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, body_length);
    return;
  }
  if (r.method == "POST" || body_length > 0) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, body_length);
  }
  if (r.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
}

void SetProxy(CURL* easy, const HttpRequest& r) {
  if (r.use_system_proxy) return;  // libcurl reads the proxy environment variables itself
  if (!r.proxy) {
    curl_easy_setopt(easy, CURLOPT_PROXY, "");  // "" also ignores the environment
    return;
  }
  curl_easy_setopt(easy, CURLOPT_PROXY, r.proxy->host.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXYPORT, r.proxy->port);
  curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  if (!r.proxy->user.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, r.proxy->user.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, r.proxy->password.c_str());
  }
}

TransportFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return TransportFailure::kNone;
    case CURLE_OPERATION_TIMEDOUT:
      return TransportFailure::kTimedOut;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransportFailure::kBadReply;
    default:
      return TransportFailure::kOther;
  }
}

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct StoreDeleter {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};

// Drives the transfer with the multi interface so that a stop request can wake it at once and
// the idle clock is checked to the millisecond (libcurl's own low-speed check counts whole
// seconds over a sliding average). Returns the transfer's result code; a stop sets t.stopped.
CURLcode Drive(CURLM* multi, Transfer& t) {
  const HttpRequest& r = *t.request;
  std::stop_callback wake(r.stop, [multi] { curl_multi_wakeup(multi); });
  t.last_activity = Clock::now();
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
    if (running == 0) break;
    if (r.stop.stop_requested()) {
      t.stopped = true;
      return CURLE_ABORTED_BY_CALLBACK;
    }
    auto wait = kLongestPoll;
    if (r.read_timeout.count() > 0) {
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.last_activity);
      if (idle >= r.read_timeout) return CURLE_OPERATION_TIMEDOUT;
      wait = std::min(wait, r.read_timeout - idle);
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long>(wait.count(), 1)), nullptr);
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return CURLE_FAILED_INIT;
}

// Some servers send a body with these anyway; its bytes would be read as the start of the next
// reply on the same connection.
bool HasNoBodyByDefinition(long status) { return status == 204 || status == 304; }

// Everything but the buffers that live in PerformRequest's frame.
void SetOptions(CURL* e, const HttpRequest& request, Transfer& t) {
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Vanehold");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never takes a request out of TLS.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, IsHttpsUrl(request.url) ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl loads no certificates itself; the connection gets the shared store.
  curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, UseTrustStore);
  if (request.connect_timeout.count() > 0)
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  InstallTransferCallbacks(e, t);
  SetMethod(e, request, t.body_length);
  SetProxy(e, request);
}

// Requests with the same key may share a connection. libcurl itself checks that a kept
// connection fits (host, port, proxy, TLS options) but cannot see which extra certificate
// verified it, so the key keeps connections (and their TLS sessions) apart by that file too.
std::string PoolKey(const HttpRequest& r) {
  std::string origin = r.url;
  if (CURLU* url = curl_url()) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(url, CURLUPART_URL, r.url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
      origin = std::string(scheme) + "://" + host + ":" + port;
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(url);
  }
  const std::string proxy = r.use_system_proxy ? "environment"
                            : r.proxy          ? r.proxy->host + ":" + std::to_string(r.proxy->port)
                                               : "direct";
  return origin + "\n" + proxy + "\n" + r.ca_file;
}

}  // namespace

HttpResponse PerformRequest(const HttpRequest& request) {
  HttpResponse response;
  if (request.stop.stop_requested()) {
    response.failure = TransportFailure::kStopped;
    response.error = "stopped";
    return response;
  }
  GlobalInitOnce();
  const std::string key = PoolKey(request);
  std::unique_ptr<CurlPair> pair = SharedConnectionPool().Take(key);
  std::unique_ptr<X509_STORE, StoreDeleter> trust(SharedTrustStore(request.ca_file));
  if (!pair->Valid() || !trust) {
    response.failure = TransportFailure::kOther;
    response.error = "cannot set up the HTTP client";
    return response;
  }
  std::unique_ptr<curl_slist, ListDeleter> headers(BuildHeaders(request));
  char error_text[CURL_ERROR_SIZE] = {};
  Transfer t;
  t.request = &request;
  t.response = &response;
  t.body_length = request.body_fd >= 0 ? request.body_length : static_cast<std::int64_t>(request.body.size());
  CURL* e = pair->Easy();
  t.easy = e;
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, trust.get());
  SetOptions(e, request, t);

  curl_multi_add_handle(pair->Multi(), e);
  const CURLcode code = Drive(pair->Multi(), t);
  curl_multi_remove_handle(pair->Multi(), e);

  if (code != CURLE_OK) {
    response.failure = t.stopped ? TransportFailure::kStopped : FailureOf(code);
    response.error = t.stopped               ? "stopped"
                     : t.sink_refused        ? "the body sink refused the reply"
                     : t.body_file_short     ? "the body file ended early"
                     : error_text[0] != '\0' ? error_text
                                             : curl_easy_strerror(code);
    response.body.clear();
  } else {
    response.delivered = true;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
    const char* type = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
      response.content_type = type;
  }
  // The options point into this call's frame; the connection stays in the multi handle.
  curl_easy_reset(e);
  if (!HasNoBodyByDefinition(response.status)) SharedConnectionPool().Give(key, std::move(pair));
  return response;
}

bool IsHttpsUrl(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  return url.size() >= kScheme.size() &&
         std::equal(kScheme.begin(), kScheme.end(), url.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string HeaderValue(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                               std::tolower(static_cast<unsigned char>(b)); }))
      return value;
  }
  return {};
}

}  // namespace vh::web
