/*
 * Builds the service's connection settings from the configuration file and turns them into ready
 * POST requests. FromConfig copies the service URL and certificate path once. Each
 * PrepareServiceRequest then rereads the proxy settings from that file through ConfiguredProxy, so
 * a proxy changed in the options applies from the next request on. A proxy that cannot be used
 * blocks the request, and ReportProxyProblem, shared by all threads behind one mutex, logs each
 * new problem once.
 */
#include "web/web_context.h"

#include <charconv>
#include <mutex>
#include <optional>

#include "store/config.h"
#include "base/error_log.h"

namespace vh::web {

WebContext FromConfig(const std::string& config_path, std::function<std::string()> machine_key) {
  const store::ServiceSettings service = store::ReadServiceSettings(config_path);
  WebContext ctx;
  ctx.base_url = service.url;
  while (!ctx.base_url.empty() && ctx.base_url.back() == '/') ctx.base_url.pop_back();
  ctx.ca_file = service.ca_file;
  ctx.config_path = config_path;
  ctx.machine_key = std::move(machine_key);
  return ctx;
}

namespace {

// The proxy to use now: none when none is set; `problem` says why a proxy set by hand cannot be.
std::optional<ProxyServer> ConfiguredProxy(const WebContext& ctx, std::string& problem) {
  problem.clear();
  // Without a configuration file there is no proxy and no problem, so requests go out directly.
  if (ctx.config_path.empty()) return std::nullopt;
  const auto settings =
      store::ReadProxySettings(ctx.config_path, ctx.machine_key ? ctx.machine_key() : std::string());
  if (!settings) return std::nullopt;
  if (settings->server.empty()) {
    problem = "the proxy entered by hand names no server";
    return std::nullopt;
  }
  ProxyServer proxy{settings->server, 0, settings->user, settings->password};
  const std::string& port = settings->port;
  // The whole port text must parse: "8080" gives 8080, while "", "80x" or "0" set the problem.
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), proxy.port);
  if (error != std::errc() || end != port.data() + port.size() || proxy.port < 1 || proxy.port > 65535) {
    problem = "the port of the proxy entered by hand is not a number from 1 to 65535";
    return std::nullopt;
  }
  return proxy;
}

// Every request reads the setting, so a bad one is logged when it first appears, not each time.
void ReportProxyProblem(const std::string& problem) {
  static std::mutex mutex;
  static std::string reported;
  std::lock_guard lock(mutex);
  // Only a change is logged. A later empty problem is stored too, so the same fault coming back
  // after a correction is logged again.
  if (problem == reported) return;
  reported = problem;
  if (!problem.empty())
    base::WriteErrorLog("Proxy", problem + "; no request goes out until it is corrected in the options");
}

}  // namespace

bool PrepareServiceRequest(const WebContext& ctx, std::string_view path,
                           std::chrono::milliseconds read_timeout, HttpRequest& request,
                           std::string* proxy_problem) {
  request.method = "POST";
  request.url = ctx.base_url + std::string(path);
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.read_timeout = read_timeout;
  request.ca_file = ctx.ca_file;
  std::string problem;
  // On a problem the proxy is left empty, so the caller must check the return value before
  // sending.
  request.proxy = ConfiguredProxy(ctx, problem);
  ReportProxyProblem(problem);
  if (proxy_problem != nullptr) *proxy_problem = problem;
  return problem.empty();
}

std::string ProxyProblem(const WebContext& ctx) {
  std::string problem;
  ConfiguredProxy(ctx, problem);
  return problem;
}

}  // namespace vh::web
