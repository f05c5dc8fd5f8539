#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "web/web_context.h"

namespace vh::web {

// The start-up check: up to `attempts` POSTs of an empty form to the test endpoint (10 s read
// time-out, the configured proxy), pausing `pause` after each answer other than "1". True as
// soon as the trimmed answer is "1"; false after the last attempt or when stopped, and at once
// when the proxy setting cannot be used (ProxyProblem tells why).
bool CheckConnectRun(const WebContext& ctx, std::stop_token stop, int attempts = 30,
                     std::chrono::milliseconds pause = std::chrono::milliseconds(1000));

// The continuous probe: a GET of `url` through the system's proxy environment, bypassing
// caches, with `timeout` for connecting and for each read. A time-out or a malformed reply is
// tried again after 2 s, up to 5 attempts. Reachable for a status 200-299, 401, 402 or 403.
bool CheckUrl(const std::string& url, std::chrono::milliseconds timeout, const std::string& ca_file,
              std::stop_token stop);

// Before a transfer: two attempts with a 5 s read time-out and a 1 s pause after each answer
// other than "1"; false at once when the proxy setting cannot be used.
bool TestConnect(const WebContext& ctx, std::stop_token stop);

}  // namespace vh::web
