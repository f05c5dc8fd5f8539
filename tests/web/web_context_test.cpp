/*
 * Checks that FromConfig reads the service URL and CA file from the config's Service section, with
 * defaults when they are absent. Checks that PrepareServiceRequest builds a form POST with the
 * proxy setting read at call time, and that it refuses, and logs once, when that setting is
 * unusable.
 */
#include "web/web_context.h"

#include <gtest/gtest.h>

#include "tests/web/web_test_support.h"

namespace vh::web {
namespace {

using namespace std::chrono_literals;
using vh::test::TempDir;

TEST(WebContext, FromConfigReadsTheServiceSection) {
  TempDir dir;
  const std::string path = dir.PathOf(store::kConfigFileName);
  // The file does not exist yet, so every value comes from the defaults; the machine key comes
  // from the function passed in.
  WebContext defaults = FromConfig(path, [] { return std::string(test::kMachineKey); });
  EXPECT_EQ(defaults.base_url, store::kDefaultServiceUrl);
  EXPECT_EQ(defaults.ca_file, "");
  EXPECT_EQ(defaults.config_path, path);
  EXPECT_EQ(defaults.machine_key(), test::kMachineKey);

  store::IniFile ini(path);
  ini.Write("Service", "URL", "https://backup.example.com:8443/");
  ini.Write("Service", "CAFile", "/etc/vanehold/ca.pem");
  ASSERT_TRUE(ini.Save());
  // An empty machine-key function is passed here, since only the URL and the CA file are checked.
  WebContext ctx = FromConfig(path, {});
  EXPECT_EQ(ctx.base_url, "https://backup.example.com:8443");  // paths are appended to it
  EXPECT_EQ(ctx.ca_file, "/etc/vanehold/ca.pem");
}

TEST(WebContext, PreparesAFormPostWithTheProxyOfTheMoment) {
  struct Case {
    const char* type;
    const char* server;
    const char* port;
    bool usable;
    bool proxied;
    long proxy_port;
  };
  // Type 2 is the proxy entered by hand. There, an empty port falls back to 8080, while a missing
  // server or a port that is zero, out of range or not a number makes the request unusable.
  const Case cases[] = {
      {"0", "proxy.lan", "3128", true, false, 0},
      {"1", "proxy.lan", "3128", true, false, 0},  // "detect" means no proxy here
      {"2", "proxy.lan", "3128", true, true, 3128},
      {"2", "proxy.lan", "", true, true, 8080},
      {"2", "proxy.lan", "0", false, false, 0},
      {"2", "proxy.lan", "65536", false, false, 0},
      {"2", "proxy.lan", "80a", false, false, 0},
      {"2", "", "3128", false, false, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WebContext ctx = test::ContextFor(dir, "https://svc", "/ca.pem");
    test::WriteProxy(ctx, c.type, c.server, c.port, "bob", "pw");
    HttpRequest request;
    // A stale proxy is put in first, so a direct case must clear it rather than leave it in place.
    request.proxy = ProxyServer{"stale", 1, "", ""};
    ASSERT_EQ(PrepareServiceRequest(ctx, "/interface/win/x.php", 1234ms, request), c.usable) << c.type << c.port;
    // An unusable setting leaves nothing in the request to check.
    if (!c.usable) continue;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://svc/interface/win/x.php");
    EXPECT_EQ(request.headers, (HeaderList{{"Content-Type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(request.read_timeout, 1234ms);
    EXPECT_EQ(request.ca_file, "/ca.pem");
    ASSERT_EQ(request.proxy.has_value(), c.proxied) << c.type;
    if (!c.proxied) continue;
    EXPECT_EQ(request.proxy->host, "proxy.lan");
    EXPECT_EQ(request.proxy->port, c.proxy_port);
    EXPECT_EQ(request.proxy->user, "bob");
    EXPECT_EQ(request.proxy->password, "pw");
  }
}

// Each failure reports its problem through the optional out parameter and through ProxyProblem,
// but the log gets one line per distinct problem and never the host name.
TEST(WebContext, AnUnusableProxyIsLoggedOnceUntilTheSettingChanges) {
  TempDir dir;
  WebContext ctx = test::ContextFor(dir, "https://svc");
  test::LogCapture log;
  HttpRequest request;
  std::string problem;
  ASSERT_TRUE(PrepareServiceRequest(ctx, "/x.php", 1s, request, &problem));
  EXPECT_EQ(problem, "");
  EXPECT_EQ(ProxyProblem(ctx), "");

  const std::string no_server = "the proxy entered by hand names no server";
  const std::string bad_port = "the port of the proxy entered by hand is not a number from 1 to 65535";
  test::WriteProxy(ctx, "2", "", "3128");
  // Three refusals under the same setting must still yield a single log line, checked below.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(PrepareServiceRequest(ctx, "/x.php", 1s, request, &problem));
    EXPECT_EQ(problem, no_server);
  }
  EXPECT_EQ(ProxyProblem(ctx), no_server);
  // A new problem replaces the old one and is logged once more.
  test::WriteProxy(ctx, "2", "proxy.lan", "31a");
  EXPECT_FALSE(PrepareServiceRequest(ctx, "/x.php", 1s, request));
  EXPECT_FALSE(PrepareServiceRequest(ctx, "/x.php", 1s, request));
  EXPECT_EQ(ProxyProblem(ctx), bad_port);

  const std::string text = log.Text();
  const auto first = text.find("[Proxy] " + no_server + "; no request goes out");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(no_server, first + no_server.size()), std::string::npos) << text;
  const auto second = text.find("[Proxy] " + bad_port);
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.find(bad_port, second + bad_port.size()), std::string::npos) << text;
  EXPECT_EQ(text.find("proxy.lan"), std::string::npos) << text;
}

}  // namespace
}  // namespace vh::web
