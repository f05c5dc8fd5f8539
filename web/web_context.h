#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "web/http_client.h"

namespace vh::web {

// Where the service is and how to reach it. Cheap to copy; read-only while requests run.
struct WebContext {
  std::string base_url;     // scheme and host, without a trailing "/"
  std::string ca_file;      // extra trusted certificate (PEM); empty for the system's set only
  std::string config_path;  // VHConfig.ini, read for the proxy before every request
  std::function<std::string()> machine_key;  // decrypts the stored proxy settings
};

// The "Service" section of the configuration file.
WebContext FromConfig(const std::string& config_path, std::function<std::string()> machine_key);

// A POST to base_url + path with the form content type, the extra certificate and the proxy
// the configuration file names now. False when the configured proxy cannot be used (no host,
// or a port that is not a number from 1 to 65535): the request must then not go out directly.
// The problem goes to the log once (until the setting changes) and into `proxy_problem`.
bool PrepareServiceRequest(const WebContext& ctx, std::string_view path,
                           std::chrono::milliseconds read_timeout, HttpRequest& request,
                           std::string* proxy_problem = nullptr);

// Why the proxy entered by hand cannot be used; empty when it can, or when none is set.
std::string ProxyProblem(const WebContext& ctx);

}  // namespace vh::web
