/*
 * Exercises the reachability probes against local canned servers that record every request they
 * get. CheckConnectRun posts to the test-connect path up to a given number of attempts, pausing
 * between them, and stops early on a stop token. CheckUrl judges a URL by its reply status, and it
 * honours an extra CA file and the proxy environment variables. TestConnect is checked against a
 * live server, a closed port and a proxy stored in the context. ClosedPort and ScopedVariable give
 * each test a port with nothing listening and an environment it restores on exit.
 */
#include "protocol/endpoints.h"
#include "web/connectivity.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "tests/support/canned_server.h"
#include "tests/web/web_test_support.h"

namespace vh::web {

using protocol::kTestConnectPath;
namespace {

using namespace std::chrono_literals;
using vh::test::CannedReply;
using vh::test::CannedServer;
using vh::test::RawCaptureServer;
using vh::test::TempDir;
using vh::test::TestCertificate;
using test::ContextFor;
using test::LogCapture;

// The server is destroyed on return, so the port it held is expected to have no listener when the
// caller uses it.
int ClosedPort() {
  CannedServer gone;
  return gone.Port();
}

// Sets (or with nullopt removes) an environment variable for the life of the object.
class ScopedVariable {
 public:
  // The old value is read before the variable is overwritten, so the destructor can put it back;
  // the 1 passed to setenv replaces any existing value.
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) saved_ = old;
    if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
  }
  // A variable that was unset before the constructor ran is unset again, not set to an empty
  // string.
  ~ScopedVariable() {
    if (saved_) setenv(name_, saved_->c_str(), 1); else unsetenv(name_);
  }

 private:
  // Only the caller's pointer is kept, so the name must outlive the object; the string literals
  // passed here do.
  const char* name_;
  std::optional<std::string> saved_;
};

class Connectivity : public ::testing::Test {
 protected:
  TempDir dir_;
};

// The reply " 1\r\n" is still expected to count as connected, so the answer is read with the
// surrounding whitespace ignored.
TEST_F(Connectivity, CheckConnectRunPostsAnEmptyUnsignedForm) {
  RawCaptureServer server({200, "text/plain", " 1\r\n", {}});
  // The arguments are the context, an empty stop token, 3 attempts and a 10 ms pause; one request
  // proves that the first "1" ends the attempts.
  EXPECT_TRUE(CheckConnectRun(ContextFor(dir_, server.Url()), {}, 3, 10ms));
  auto got = server.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].head.starts_with(std::string("POST ") + kTestConnectPath + " HTTP/1.1\r\n"));
  EXPECT_EQ(got[0].body, "");
  for (const std::string& line : got[0].HeaderLines()) {
    EXPECT_FALSE(line.starts_with("date")) << line;
    EXPECT_FALSE(line.starts_with("Authorization")) << line;
  }
  const auto lines = got[0].HeaderLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Content-Type: application/x-www-form-urlencoded"), lines.end());
}

TEST_F(Connectivity, CheckConnectRunAttemptsWithPausesUntilTheAnswerIsOne) {
  struct Case {
    const char* name;
    std::vector<CannedReply> replies;
    CannedReply otherwise;
    bool connected;
    std::size_t requests;
  };
  // Queued replies are served first, then the default. For "one on the third", the replies "0" and
  // "" are followed by the default "1", so the third request connects. For "failure then one", a
  // 404 is followed by "1", so there are 2 requests.
  const Case cases[] = {
      {"never one", {}, {200, "text/plain", "0", {}}, false, 3},
      {"one on the third", {{200, "text/plain", "0", {}}, {200, "text/plain", "", {}}}, {200, "text/plain", "1", {}}, true, 3},
      {"error status", {}, {500, "text/plain", "1", {}}, false, 3},
      // A failed attempt keeps the earlier answer; a later "1" still connects.
      {"failure then one", {{404, "text/plain", "", {}}}, {200, "text/plain", "1", {}}, true, 2},
  };
  for (const Case& c : cases) {
    CannedServer server;
    server.Queue(c.replies);
    server.SetDefault(c.otherwise);
    LogCapture log;
    EXPECT_EQ(CheckConnectRun(ContextFor(dir_, server.Url()), {}, 3, 50ms), c.connected) << c.name;
    auto got = server.Received();
    EXPECT_EQ(got.size(), c.requests) << c.name;
    // Each pair of consecutive requests must be at least the 50 ms pause apart.
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i].at - got[i - 1].at, 50ms) << c.name;
    EXPECT_EQ(log.Text(), "") << c.name;  // probe failures are not logged
  }
}

// With 30 attempts and a 60 s pause, only a stop that interrupts the first pause can make the call
// return quickly after exactly one request.
TEST_F(Connectivity, CheckConnectRunStopsDuringAPause) {
  CannedServer server;
  server.SetDefault({200, "text/plain", "0", {}});
  std::stop_source stop;
  std::thread stopper([&] {
    server.WaitForRequests(1);
    stop.request_stop();
  });
  EXPECT_FALSE(CheckConnectRun(ContextFor(dir_, server.Url()), stop.get_token(), 30, 60s));
  stopper.join();
  EXPECT_EQ(server.Count(), 1u);
}

TEST_F(Connectivity, CheckUrlCountsAnswersByStatus) {
  struct Case {
    int status;
    bool reachable;
  };
  // 2xx and 401 to 403 count as reachable, because the server answered; 400, 404 and 5xx do not.
  const Case cases[] = {{200, true}, {204, true}, {299, true}, {401, true}, {402, true}, {403, true},
                        {404, false}, {400, false}, {500, false}, {503, false}};
  CannedServer server;
  for (const Case& c : cases) {
    server.SetDefault({c.status, "text/plain", "x", {}});
    // An empty CA file string means that only the system's trust set is used, as the TLS test
    // below shows.
    EXPECT_EQ(CheckUrl(server.Url() + kTestConnectPath, 5000ms, "", {}), c.reachable) << c.status;
  }
  const auto last = server.Received().back();
  EXPECT_EQ(last.method, "GET");
  EXPECT_EQ(last.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(last.Header("User-Agent"), "Mozilla/4.0");
  // A closed port gives no reply at all, so the probe is expected to return false.
  EXPECT_FALSE(CheckUrl("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", 5000ms, "", {}));
}

TEST_F(Connectivity, CheckUrlVerifiesTlsWithTheExtraCertificate) {
  const TestCertificate cert = TestCertificate::Make(dir_);
  CannedServer server(cert);
  // The server's certificate is self-signed, so verification fails until its own file is passed as
  // the extra CA.
  EXPECT_FALSE(CheckUrl(server.Url() + "/", 5000ms, "", {}));
  EXPECT_TRUE(CheckUrl(server.Url() + "/", 5000ms, cert.cert_path, {}));
}

TEST_F(Connectivity, CheckUrlGoesThroughTheSystemProxy) {
  CannedServer proxy;
  ScopedVariable http_proxy("http_proxy", proxy.Url());
  ScopedVariable no_proxy("no_proxy", std::nullopt);
  ScopedVariable no_proxy_upper("NO_PROXY", std::nullopt);
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/probe";
  // The target port is closed, so success can only come from the proxy's default reply; the proxy
  // sees the full URL as its request target.
  EXPECT_TRUE(CheckUrl(url, 5000ms, "", {}));
  ASSERT_EQ(proxy.Count(), 1u);
  EXPECT_EQ(proxy.Received()[0].target, url);
}

TEST_F(Connectivity, TestConnectAnswersAtOnceWhenTheServiceIsUp) {
  CannedServer server;
  // The canned server's default reply is a "1", so the first attempt is expected to succeed.
  EXPECT_TRUE(TestConnect(ContextFor(dir_, server.Url()), {}));
  EXPECT_EQ(server.Count(), 1u);
}

TEST_F(Connectivity, TestConnectGivesUpAfterTwoAttemptsOnAClosedPort) {
  LogCapture log;
  EXPECT_FALSE(TestConnect(ContextFor(dir_, "http://127.0.0.1:" + std::to_string(ClosedPort())), {}));
  EXPECT_EQ(log.Text(), "");
}

TEST_F(Connectivity, TestConnectUsesTheConfiguredProxy) {
  CannedServer proxy;
  WebContext ctx = ContextFor(dir_, "http://127.0.0.1:" + std::to_string(ClosedPort()));
  // The proxy settings are written into the context's stored configuration; the target port is
  // closed, so only the proxy can answer.
  test::WriteProxy(ctx, "2", "127.0.0.1", std::to_string(proxy.Port()));
  EXPECT_TRUE(TestConnect(ctx, {}));
  EXPECT_EQ(proxy.Received().at(0).target, ctx.base_url + kTestConnectPath);
}

}  // namespace
}  // namespace vh::web
