/*
 * Runs three reachability checks. Two of them ask the service's test endpoint through the
 * configured proxy and succeed only on its probe answer. CheckUrl instead GETs any URL through the
 * system's proxy environment and judges only the status. AskTestEndpoint holds the attempt loop
 * shared by the first two, which differ only in attempt count, read time-out and pause. Each loop
 * passes the stop token into the request and into the pause between attempts, so a stop ends the
 * check with false.
 */
#include "web/connectivity.h"

#include "platform/stoppable_thread.h"
#include "protocol/endpoints.h"
#include "protocol/replies.h"
#include "web/reply_text.h"

namespace vh::web {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kCheckReadTimeout{10000};
constexpr milliseconds kTestConnectReadTimeout{5000};
constexpr int kTestConnectAttempts = 2;
constexpr milliseconds kTestConnectPause{1000};
constexpr int kCheckUrlAttempts = 5;
constexpr milliseconds kCheckUrlRetryPause{2000};

// Failures are expected while the service is away; none of them is logged.
bool AskTestEndpoint(const WebContext& ctx, std::stop_token stop, int attempts,
                     milliseconds read_timeout, milliseconds pause) {
  std::string answer;
  for (int i = 0; i < attempts; ++i) {
    HttpRequest request;
    // No attempt can succeed while the proxy setting forbids every request; the caller looks
    // at the setting and decides when to ask again.
    if (!PrepareServiceRequest(ctx, protocol::kTestConnectPath, read_timeout, request)) return false;
    request.stop = stop;
    const HttpResponse response = PerformRequest(request);
    // An attempt that fails leaves the previous answer as it was.
    if (response.delivered && response.status < 400) answer = TrimBlanks(response.body);
    // Any other body, including a refusal or an error page, costs an attempt and a pause.
    if (answer == protocol::kProbeAnswer) return true;
    // The pause follows the last failed attempt too. With TestConnect's 2 attempts and 1 s pause,
    // a failing check waits two pauses before returning false. A stop during a pause returns false
    // at once.
    if (!platform::SleepFor(stop, pause)) return false;
  }
  return false;
}

// A status of 401, 402 or 403 means a server answered, even while refusing access, so it counts as
// reachable. For example, 302, 404 and 503 all return false.
bool IsReachableStatus(long status) {
  return (status >= 200 && status <= 299) || status == 401 || status == 402 || status == 403;
}

}  // namespace

bool CheckConnectRun(const WebContext& ctx, std::stop_token stop, int attempts, milliseconds pause) {
  // Only the read time-out is fixed here (10 s); the attempt count and the pause come from the
  // caller.
  return AskTestEndpoint(ctx, std::move(stop), attempts, kCheckReadTimeout, pause);
}

bool TestConnect(const WebContext& ctx, std::stop_token stop) {
  return AskTestEndpoint(ctx, std::move(stop), kTestConnectAttempts, kTestConnectReadTimeout,
                         kTestConnectPause);
}

bool CheckUrl(const std::string& url, milliseconds timeout, const std::string& ca_file,
              std::stop_token stop) {
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.headers = {{"User-Agent", "Mozilla/4.0"}, {"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
  request.connect_timeout = timeout;
  request.read_timeout = timeout;
  request.use_system_proxy = true;
  request.ca_file = ca_file;
  request.stop = stop;
  // A delivered reply ends the loop at once, whatever its status. Only time-outs and malformed
  // replies are tried again, and every other transport failure returns false immediately. Five
  // timed-out attempts cost five time-outs plus four 2 s pauses.
  for (int attempt = 1;; ++attempt) {
    const HttpResponse response = PerformRequest(request);
    if (response.delivered) return IsReachableStatus(response.status);
    const bool worth_retrying = response.failure == TransportFailure::kTimedOut ||
                                response.failure == TransportFailure::kBadReply;
    if (!worth_retrying || attempt == kCheckUrlAttempts) return false;
    if (!platform::SleepFor(stop, kCheckUrlRetryPause)) return false;
  }
}

}  // namespace vh::web
