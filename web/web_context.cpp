#include "web/web_context.h"

#include <charconv>

#include "store/config.h"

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

bool PrepareServiceRequest(const WebContext& ctx, std::string_view path,
                           std::chrono::milliseconds read_timeout, HttpRequest& request) {
  request.method = "POST";
  request.url = ctx.base_url + std::string(path);
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.read_timeout = read_timeout;
  request.ca_file = ctx.ca_file;
  request.proxy.reset();
  if (ctx.config_path.empty()) return true;
  const auto settings =
      store::ReadProxySettings(ctx.config_path, ctx.machine_key ? ctx.machine_key() : std::string());
  if (!settings) return true;
  if (settings->server.empty()) return false;
  ProxyServer proxy{settings->server, 0, settings->user, settings->password};
  const std::string& port = settings->port;
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), proxy.port);
  if (error != std::errc() || end != port.data() + port.size() || proxy.port < 1 || proxy.port > 65535)
    return false;
  request.proxy = std::move(proxy);
  return true;
}

}  // namespace vh::web
