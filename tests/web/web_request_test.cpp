/*
 * Exercises PostToWeb, PostForDocument and PostUntilDecided against local test servers. It covers
 * how a form post looks on the wire, which replies count as delivered and why one was not,
 * redirects, and TLS with an extra CA file. It also checks the proxy read anew for every request
 * and the repeat loop with fresh signatures, pauses and stopping.
 */
#include "web/web_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "base/base64.h"
#include "tests/support/canned_server.h"
#include "tests/web/web_test_support.h"
#include "web/signature.h"

namespace vh::web {
namespace {

using namespace std::chrono_literals;
using vh::test::CannedReply;
using vh::test::CannedServer;
using vh::test::RawCaptureServer;
using vh::test::TempDir;
using vh::test::TestCertificate;
using test::ContextFor;
using test::LogCapture;
using test::WriteProxy;

constexpr const char* kPath = "/interface/win/userlogin_d.php";
constexpr const char* kDigest = "5ebe2294ecd0e0f08eab7690d2a6ee69";

// True when some header line equals line exactly, so both the name and the value must match.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The port of a server that has gone away.
int ClosedPort() {
  // Only the number survives; the listener behind it closes when gone leaves scope.
  CannedServer gone;
  return gone.Port();
}

class WebRequest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(WebRequest, SignedAndUnsignedRequestsOnTheWire) {
  struct Case {
    std::string date;
    std::string signature;
    std::string date_line;
    std::string authorization_line;
  };
  const std::string date = "Sat, 1 Jan 2011 09:05:03 +0800";
  // The signature is made outside PostToWeb and passed in; PostToWeb only copies it into the
  // Authorization header.
  const std::string signature = RequestSignature("anna@example.com", date, kDigest);
  const Case cases[] = {
      {date, signature, "date: " + date, "Authorization: " + signature},
      {"", "", "date:", "Authorization:"},  // unsigned: both present, empty
  };
  for (const Case& c : cases) {
    RawCaptureServer server;
    WebContext ctx = ContextFor(dir_, server.Url());
    std::vector<std::string> lines;
    // The fields are joined with & and each value is percent-encoded where needed. The blank and
    // the two UTF-8 bytes are escaped, while +, / and = pass unchanged, as the body check below
    // shows.
    ASSERT_TRUE(PostToWeb(ctx, kPath, c.date, c.signature,
                          {"username=anna@example.com", "pcname=QUJD+/=", "name=a b\xC3\xA9"}, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"1"});
    auto got = server.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].head.starts_with(std::string("POST ") + kPath + " HTTP/1.1\r\n")) << got[0].head;
    EXPECT_EQ(got[0].body, "username=anna@example.com&pcname=QUJD+/=&name=a%20b%C3%A9");
    auto headers = got[0].HeaderLines();
    EXPECT_TRUE(HasLine(headers, "Content-Type: application/x-www-form-urlencoded")) << got[0].head;
    EXPECT_TRUE(HasLine(headers, c.date_line)) << got[0].head;
    EXPECT_TRUE(HasLine(headers, c.authorization_line)) << got[0].head;
    // Exactly one Authorization header is allowed, so nothing adds a second one beside the header
    // passed in.
    EXPECT_EQ(std::count_if(headers.begin(), headers.end(),
                            [](const std::string& h) { return h.starts_with("Authorization"); }), 1);
  }
}

TEST_F(WebRequest, RepliesAreReadAsLinesAndOnlyGoodOnesAreDelivered) {
  struct Case {
    CannedReply reply;
    bool delivered;
    std::vector<std::string> lines;
    bool logged;
  };
  // A 200 reply with text is delivered as lines; an empty body or a non-200 status is not, and the
  // lines are cleared then. A first line of 0 is still delivered, but the reply and URL are
  // logged.
  const Case cases[] = {
      {{200, "text/plain", "1\r\n42\r\n", {}}, true, {"1", "42"}, false},
      {{200, "text/plain", "0\r\nno such folder", {}}, true, {"0", "no such folder"}, true},
      {{200, "text/plain", "", {}}, false, {}, false},
      {{500, "text/plain", "1", {}}, false, {}, false},
      {{404, "text/plain", "0", {}}, false, {}, false},
      {{200, "text/plain", "caf\xE9", {}}, true, {"caf\xC3\xA9"}, false},
      {{200, "text/plain; charset=utf-8", "caf\xC3\xA9\n2", {}}, true, {"caf\xC3\xA9", "2"}, false},
  };
  CannedServer server;
  WebContext ctx = ContextFor(dir_, server.Url());
  const std::string date = DateTextNow();
  const std::string signature = RequestSignature("x", date, kDigest);
  for (const Case& c : cases) {
    LogCapture log;
    server.SetDefault(c.reply);
    // Starts with a stale line to show that the output is replaced, not appended to.
    std::vector<std::string> lines{"stale"};
    EXPECT_EQ(PostToWeb(ctx, kPath, date, signature, {"a=1"}, lines), c.delivered) << c.reply.body;
    EXPECT_EQ(lines, c.lines) << c.reply.body;
    const std::string text = log.Text();
    if (c.logged) {
      // The log line joins the reply lines with " | " and appends _ and the full URL; neither the
      // signature nor the digest may appear.
      EXPECT_NE(text.find("[PostToWeb] 0 | no such folder_" + server.Url() + kPath), std::string::npos) << text;
      EXPECT_EQ(text.find(signature), std::string::npos);
      EXPECT_EQ(text.find(kDigest), std::string::npos);
    } else {
      EXPECT_EQ(text, "") << c.reply.body;
    }
  }
}

TEST_F(WebRequest, AnUndeliveredTextRequestSaysWhy) {
  using Kind = DeliveryFailure::Kind;
  struct Case {
    CannedReply reply;
    Kind kind;
    std::string detail;
  };
  // A delivered reply leaves the kind kNone with an empty detail, overwriting the stale values set
  // before each call.
  const Case cases[] = {
      {{200, "text/plain", "1", {}}, Kind::kNone, ""},
      {{500, "text/plain", "1", {}}, Kind::kHttpStatus, "HTTP status 500"},
      {{404, "text/plain", "0", {}}, Kind::kHttpStatus, "HTTP status 404"},
      {{200, "text/plain", "", {}}, Kind::kEmptyReply, "empty reply"},
  };
  CannedServer server;
  WebContext ctx = ContextFor(dir_, server.Url());
  std::vector<std::string> lines;
  for (const Case& c : cases) {
    server.SetDefault(c.reply);
    DeliveryFailure failure{Kind::kNoAnswer, "stale"};
    // The result is ignored here; only the failure report is checked.
    PostToWeb(ctx, kPath, "", "", {"a=1"}, lines, {}, &failure);
    EXPECT_EQ(failure.kind, c.kind) << c.reply.status << " " << c.reply.body;
    EXPECT_EQ(failure.detail, c.detail);
  }

  DeliveryFailure failure;
  // A hand-entered proxy with no server stops the request before any connection is made, and the
  // failure says so; type 0 is then restored for the next check.
  WriteProxy(ctx, "2", "", "3128");
  EXPECT_FALSE(PostToWeb(ctx, kPath, "", "", {"a=1"}, lines, {}, &failure));
  EXPECT_EQ(failure.kind, Kind::kProxySetting);
  EXPECT_EQ(failure.detail, "the proxy entered by hand names no server");
  WriteProxy(ctx, "0");

  // With the server stopped nothing answers; the detail text is not pinned, only that one is
  // given.
  server.Stop();
  EXPECT_FALSE(PostToWeb(ctx, kPath, "", "", {"a=1"}, lines, {}, &failure));
  EXPECT_EQ(failure.kind, Kind::kNoAnswer);
  EXPECT_FALSE(failure.detail.empty());
}

TEST_F(WebRequest, RedirectsAreFollowed) {
  CannedServer server;
  // A 302 with a Location header is answered by a second request to that path, and the second
  // reply is what gets delivered.
  server.Queue({{302, "text/plain", "", {}, {{"Location", "/elsewhere"}}}, {200, "text/plain", "1\r\nmoved", {}}});
  std::vector<std::string> lines;
  ASSERT_TRUE(PostToWeb(ContextFor(dir_, server.Url()), kPath, "", "", {"a=1"}, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"1", "moved"}));
  EXPECT_EQ(server.Received().back().target, "/elsewhere");
}

TEST_F(WebRequest, DocumentRequestReturnsTheBytesAsTheyCame) {
  CannedServer server;
  LogCapture log;
  WebContext ctx = ContextFor(dir_, server.Url());
  // The body holds a byte that is not valid UTF-8 and a CR LF; unlike PostToWeb, PostForDocument
  // must neither decode nor split it.
  const std::string xml = "<?xml version=\"1.0\"?>\n<root a=\"\xE9\"/>\r\n";
  server.SetDefault({200, "text/xml", xml, {}});
  std::string bytes;
  ASSERT_TRUE(PostForDocument(ctx, kPath, "", "", {"a=1"}, 5s, bytes));
  EXPECT_EQ(bytes, xml);
  server.SetDefault({200, "text/plain", "0", {}});
  // With no fields the body is empty, and a "0" reply is still a delivered document.
  ASSERT_TRUE(PostForDocument(ctx, kPath, "", "", {}, 5s, bytes));
  EXPECT_EQ(bytes, "0");
  EXPECT_EQ(server.Received().back().body, "");
  server.SetDefault({503, "text/plain", "busy", {}});
  EXPECT_FALSE(PostForDocument(ctx, kPath, "", "", {}, 5s, bytes));
  // A failed request clears the output bytes.
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(log.Text(), "");  // nothing logged for documents
}

TEST_F(WebRequest, ASilentServerRunsIntoTheReadTimeOut) {
  CannedServer server;
  // The reply is held back for 30 s, far past the 300 ms read timeout, so the call must give up
  // first.
  server.SetDefault({200, "text/plain", "1", 30s});
  WebContext ctx = ContextFor(dir_, server.Url());
  std::string bytes;
  EXPECT_FALSE(PostForDocument(ctx, kPath, "", "", {"a=1"}, 300ms, bytes));
}

TEST_F(WebRequest, TlsVerifiesWithTheExtraCertificateOnly) {
  const TestCertificate cert = TestCertificate::Make(dir_);
  CannedServer server(cert);
  std::vector<std::string> lines;
  // Without the certificate's file as CA the same server is refused, so verification is on.
  EXPECT_FALSE(PostToWeb(ContextFor(dir_, server.Url()), kPath, "", "", {}, lines));
  EXPECT_TRUE(PostToWeb(ContextFor(dir_, server.Url(), cert.cert_path), kPath, "", "", {}, lines));
  EXPECT_EQ(lines, std::vector<std::string>{"1"});
}

TEST_F(WebRequest, TheConfiguredProxyIsReadBeforeEveryRequest) {
  CannedServer proxy;
  // The target port is closed, so only a request sent through the proxy can succeed.
  const std::string target = "http://127.0.0.1:" + std::to_string(ClosedPort());
  WebContext ctx = ContextFor(dir_, target);
  std::vector<std::string> lines;

  WriteProxy(ctx, "2", "127.0.0.1", std::to_string(proxy.Port()), "bob", "s3cr3t");
  ASSERT_TRUE(PostToWeb(ctx, kPath, "", "", {"a=1"}, lines));
  auto got = proxy.Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].target, target + kPath);  // a proxy gets the absolute URL
  // The proxy user and password go as Basic credentials: the Base64 of user:password.
  EXPECT_EQ(got[0].Header("Proxy-Authorization"), "Basic " + base::Base64Encode("bob:s3cr3t"));

  WriteProxy(ctx, "2", "127.0.0.1", "not-a-port");  // unusable: nothing goes out, not even direct
  EXPECT_FALSE(PostToWeb(ctx, kPath, "", "", {"a=1"}, lines));
  WriteProxy(ctx, "1");  // "detect automatically" is a direct connection, to a closed port here
  EXPECT_FALSE(PostToWeb(ctx, kPath, "", "", {"a=1"}, lines));
  // Only the first request ever reached the proxy.
  EXPECT_EQ(proxy.Count(), 1u);
}

TEST_F(WebRequest, WithoutAProxySettingTheEnvironmentProxyIsIgnored) {
  CannedServer proxy, service;
  const std::string saved = getenv("http_proxy") ? getenv("http_proxy") : "";
  setenv("http_proxy", proxy.Url().c_str(), 1);
  std::vector<std::string> lines;
  const bool delivered = PostToWeb(ContextFor(dir_, service.Url()), kPath, "", "", {}, lines);
  // Restores http_proxy before any EXPECT, so a failing check still leaves the environment as it
  // was.
  if (saved.empty()) unsetenv("http_proxy"); else setenv("http_proxy", saved.c_str(), 1);
  EXPECT_TRUE(delivered);
  EXPECT_EQ(service.Count(), 1u);
  EXPECT_EQ(proxy.Count(), 0u);
}

// Adds a server and a context for PostUntilDecided, and keeps the last reply's lines in last_.
class UntilDecided : public WebRequest {
 protected:
  CannedServer server_;
  WebContext ctx_ = ContextFor(dir_, server_.Url());
  std::vector<std::string> last_;

  bool Run(std::chrono::milliseconds pause, std::stop_token stop = {}) {
    // Signs with "7x" as the fields and with kDigest; PostUntilDecided picks the date at each
    // attempt.
    return PostUntilDecided(ctx_, "/interface/win/upload_d.php", {"a=1"}, "7x", kDigest, pause, stop, &last_);
  }
  // Every attempt carries a date and the signature of that very date.
  void ExpectEachAttemptSignedAnew(const std::vector<vh::test::ReceivedRequest>& got) {
    for (const auto& r : got) {
      ASSERT_FALSE(r.Header("date").empty());
      EXPECT_EQ(r.Header("Authorization"), RequestSignature("7x", r.Header("date"), kDigest));
    }
  }
  // The attempts lie at least `pause` apart.
  void ExpectPausesBetween(const std::vector<vh::test::ReceivedRequest>& got, std::chrono::milliseconds pause) {
    // at is when the server received each request, so any gap shorter than pause fails.
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i].at - got[i - 1].at, pause) << i;
  }
};

TEST_F(UntilDecided, RepeatsUntilTheServiceSaysOne) {
  // Replies of 2 are repeated; a first line of 1 ends the loop with true and leaves its lines in
  // last_.
  server_.Queue({{200, "text/plain", "2", {}}, {200, "text/plain", "2\r\nbusy", {}}, {200, "text/plain", "1\r\n5", {}}});
  EXPECT_TRUE(Run(600ms));
  auto got = server_.Received();
  ASSERT_EQ(got.size(), 3u);
  ExpectEachAttemptSignedAnew(got);
  ExpectPausesBetween(got, 600ms);
  // Two pauses put the last attempt into a later second than the first: a new date.
  EXPECT_NE(got[0].Header("date"), got[2].Header("date"));
  EXPECT_EQ(last_, (std::vector<std::string>{"1", "5"}));
}

TEST_F(UntilDecided, NineIsAFinalRefusal) {
  server_.Queue({{200, "text/plain", "9\r\nquota", {}}});
  // A reply of 9 ends the loop at once with false after one request and keeps its lines.
  EXPECT_FALSE(Run(10ms));
  EXPECT_EQ(server_.Count(), 1u);
  EXPECT_EQ(last_, (std::vector<std::string>{"9", "quota"}));
}

TEST_F(UntilDecided, PausesAlsoAfterUndeliveredAttempts) {
  // A 500 and an empty reply are undelivered, and each is still followed by a full pause before
  // the next attempt.
  server_.Queue({{500, "text/plain", "", {}}, {200, "text/plain", "", {}}, {200, "text/plain", "1", {}}});
  EXPECT_TRUE(Run(200ms));
  auto got = server_.Received();
  ASSERT_EQ(got.size(), 3u);
  ExpectEachAttemptSignedAnew(got);
  ExpectPausesBetween(got, 200ms);
}

TEST_F(UntilDecided, StopsDuringAPause) {
  server_.SetDefault({200, "text/plain", "2", {}});
  std::stop_source stop;
  // The stop comes once the first request has arrived, so it lands in the 60 s pause after it;
  // returning with false after one request shows the pause was cut short.
  std::thread stopper([&] {
    server_.WaitForRequests(1);
    stop.request_stop();
  });
  EXPECT_FALSE(Run(60s, stop.get_token()));
  stopper.join();
  EXPECT_EQ(server_.Count(), 1u);
}

TEST_F(UntilDecided, StopsDuringATransfer) {
  // The reply is held back 60 s, so the stop arrives while the first request is still waiting, and
  // the call must abandon it rather than wait.
  server_.SetDefault({200, "text/plain", "1", 60s});
  std::stop_source stop;
  std::thread stopper([&] {
    server_.WaitForRequests(1);
    stop.request_stop();
  });
  EXPECT_FALSE(Run(10ms, stop.get_token()));
  stopper.join();
  EXPECT_EQ(server_.Count(), 1u);
}

}  // namespace
}  // namespace vh::web
