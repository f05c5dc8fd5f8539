/*
 * Tests PerformRequest, which turns an HttpRequest into an HttpResponse. The request's body is
 * either an in-memory string or body_length bytes read from body_fd. A reply can be collected into
 * body or passed chunk by chunk to body_sink. delivered means that an HTTP reply arrived, whatever
 * its status. Transport problems are sorted into kOther, kTimedOut and kStopped, with a message in
 * error. TLS cases verify against the system's set plus an optional ca_file, and
 * SharedTrustStore's caching of those stores is checked directly.
 */
#include "web/http_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "tests/support/canned_server.h"
#include "web/trust_store.h"

namespace vh::web {
namespace {

using namespace std::chrono_literals;
using vh::test::CannedReply;
using vh::test::CannedServer;
using vh::test::TempDir;
using vh::test::TestCertificate;

HttpRequest Post(const std::string& url, std::string body = {}) {
  HttpRequest r;
  r.url = url;
  r.body = std::move(body);
  r.read_timeout = 10s;
  return r;
}

TEST(HttpClient, SendsTheBodyAndHeadersOnTheWireAsGiven) {
  vh::test::RawCaptureServer server;
  HttpRequest r = Post(server.Url() + "/a/b", "x=1&y=2");
  // The "date" header with an empty value is expected on the wire as "date:".
  r.headers = {{"date", ""}, {"X-Filled", "v"}};
  HttpResponse response = PerformRequest(r);
  ASSERT_TRUE(response.delivered) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "1");
  EXPECT_EQ(response.content_type, "text/plain");
  auto got = server.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].head.starts_with("POST /a/b HTTP/1.1\r\n")) << got[0].head;
  EXPECT_EQ(got[0].body, "x=1&y=2");
  auto lines = got[0].HeaderLines();
  // An empty value still sends the header.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "date:"), lines.end()) << got[0].head;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "X-Filled: v"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Expect: 100-continue"), lines.end());
  // No content type unless asked for.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("Content-Type"); }), 0);
}

// body_length promises 100 bytes, but the file holds 10, so the request must fail rather than send
// a short body.
TEST(HttpClient, AStreamedBodyFileThatEndsEarlyFailsTheRequest) {
  TempDir dir;
  const std::string path = dir.WriteFile("short.bin", "only ten b");
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  CannedServer server;
  HttpRequest r = Post(server.Url() + "/");
  r.method = "PUT";
  r.body_fd = fd;
  r.body_length = 100;
  HttpResponse response = PerformRequest(r);
  close(fd);
  EXPECT_FALSE(response.delivered);
  EXPECT_EQ(response.failure, TransportFailure::kOther);  // not mistaken for a stop
  EXPECT_EQ(response.error, "the body file ended early");
}

TEST(HttpClient, ReportsStatusesOfErrorRepliesAsDelivered) {
  CannedServer server;
  server.SetDefault({500, "text/plain", "broken", {}});
  HttpResponse response = PerformRequest(Post(server.Url() + "/"));
  EXPECT_TRUE(response.delivered);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "broken");
}

// The port comes from a server already destroyed, so the connection is refused.
TEST(HttpClient, NothingListeningIsNotDelivered) {
  int port;
  {
    CannedServer server;
    port = server.Port();
  }
  HttpResponse response = PerformRequest(Post("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_FALSE(response.delivered);
  EXPECT_EQ(response.failure, TransportFailure::kOther);
  EXPECT_FALSE(response.error.empty());
}

// A connection the peer closed while a request writes to it must fail that request, not end
// the program: the write's SIGPIPE is ignored once the client is in use.
TEST(HttpClientDeathTest, AWriteToAClosedConnectionDoesNotEndTheProgram) {
  // The child first uses the client, then writes to a pipe whose read end is closed. If SIGPIPE
  // were still at its default, the child would die by the signal; with it ignored, the write fails
  // with EPIPE and the child exits 0. Codes 2 and 3 mark a pipe that failed to open and any other
  // write result.
  EXPECT_EXIT(
      {
        PerformRequest(Post("http://127.0.0.1:1/"));
        int ends[2];
        if (pipe(ends) != 0) _exit(2);
        close(ends[0]);
        const bool refused = write(ends[1], "x", 1) < 0 && errno == EPIPE;
        _exit(refused ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HttpClient, ReadTimeOutEndsASilentReply) {
  CannedServer server;
  // The reply is held back for 30 s, far beyond the 300 ms read timeout.
  server.SetDefault({200, "text/plain", "late", 30s});
  HttpRequest r = Post(server.Url() + "/");
  r.read_timeout = 300ms;
  HttpResponse response = PerformRequest(r);
  EXPECT_FALSE(response.delivered);
  EXPECT_EQ(response.failure, TransportFailure::kTimedOut);
}

TEST(HttpClient, StopTokenAbortsAHangingRequest) {
  CannedServer server;
  server.SetDefault({200, "text/plain", "never", 60s});
  std::stop_source stop;
  HttpRequest r = Post(server.Url() + "/");
  r.read_timeout = 0ms;  // only the stop can end it
  r.stop = stop.get_token();
  // Waiting for the server to see the request makes the stop land while the reply is pending, not
  // before the send.
  std::thread stopper([&] {
    server.WaitForRequests(1);
    stop.request_stop();
  });
  HttpResponse response = PerformRequest(r);
  stopper.join();
  EXPECT_FALSE(response.delivered);
  EXPECT_EQ(response.failure, TransportFailure::kStopped);
}

TEST(HttpClient, AStopRequestedBeforehandSendsNothing) {
  CannedServer server;
  std::stop_source stop;
  stop.request_stop();
  HttpRequest r = Post(server.Url() + "/");
  r.stop = stop.get_token();
  EXPECT_EQ(PerformRequest(r).failure, TransportFailure::kStopped);
  EXPECT_EQ(server.Count(), 0u);
}

TEST(HttpClient, StreamsTheBodyFromAFileAndTheReplyIntoASink) {
  TempDir dir;
  // 300000 bytes cycling a to z; the server replies with the first 100000 of them.
  std::string content(300000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  const std::string path = dir.WriteFile("upload.bin", content);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  CannedServer server;
  server.SetDefault({200, "application/octet-stream", content.substr(0, 100000), {}});
  // The same descriptor serves both requests, and the full content is expected both times.
  for (const char* method : {"PUT", "POST"}) {
    HttpRequest r = Post(server.Url() + "/bucket/key");
    r.method = method;
    // (httplib refuses url-encoded bodies over 8 KiB, libcurl's default type for a POST)
    r.headers = {{"Content-Type", "application/octet-stream"}};
    r.body_fd = fd;
    r.body_length = static_cast<std::int64_t>(content.size());
    std::string sunk;
    r.body_sink = [&](std::string_view chunk) {
      sunk += chunk;
      return true;
    };
    HttpResponse response = PerformRequest(r);
    ASSERT_TRUE(response.delivered) << response.error;
    EXPECT_EQ(response.status, 200) << method;
    // When a sink is set, the reply goes to the sink and body stays empty.
    EXPECT_EQ(response.body, "");
    EXPECT_TRUE(sunk == content.substr(0, 100000)) << method << " " << sunk.size();
    EXPECT_EQ(server.Received().back().method, method);
    EXPECT_TRUE(server.Received().back().body == content) << method;
  }
  close(fd);
}

TEST(HttpClient, AnErrorReplyBypassesTheSinkAndARefusingSinkAborts) {
  CannedServer server;
  server.Queue({{404, "application/xml", "<Error/>", {}}, {200, "text/plain", "data", {}}});
  HttpRequest r = Post(server.Url() + "/");
  bool sink_called = false;
  // The comma expression records the call and then returns false, which refuses the chunk.
  r.body_sink = [&](std::string_view) { return sink_called = true, false; };
  // The first queued reply is a 404, whose body lands in body without touching the sink; the
  // second, a 200, goes to the sink and is aborted by it.
  HttpResponse missing = PerformRequest(r);
  EXPECT_TRUE(missing.delivered);
  EXPECT_EQ(missing.body, "<Error/>");
  EXPECT_FALSE(sink_called);
  HttpResponse refused = PerformRequest(r);
  EXPECT_TRUE(sink_called);
  EXPECT_FALSE(refused.delivered);
  EXPECT_EQ(refused.failure, TransportFailure::kOther);
}

TEST(HttpClient, FollowsRedirectsAndSendsAStreamedBodyAgain) {
  TempDir dir;
  const std::string path = dir.WriteFile("body.bin", "streamed body");
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  CannedServer server;
  // The 307 keeps the method and body, so the streamed file must be read and sent a second time to
  // /moved.
  server.Queue({{307, "text/plain", "", {}, {{"Location", "/moved"}}}, {200, "text/plain", "arrived", {}}});
  HttpRequest r = Post(server.Url() + "/first");
  r.method = "PUT";
  r.body_fd = fd;
  r.body_length = 13;
  HttpResponse response = PerformRequest(r);
  close(fd);
  ASSERT_TRUE(response.delivered) << response.error;
  EXPECT_EQ(response.body, "arrived");
  auto got = server.Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].target, "/moved");
  EXPECT_EQ(got[1].method, "PUT");
  EXPECT_EQ(got[1].body, "streamed body");
}

TEST(HttpClient, MethodsWithoutBody) {
  CannedServer server;
  for (const char* method : {"GET", "DELETE"}) {
    HttpRequest r = Post(server.Url() + "/x");
    r.method = method;
    ASSERT_TRUE(PerformRequest(r).delivered) << method;
    EXPECT_EQ(server.Received().back().method, method);
  }
}

TEST(HttpClient, ReplyHeadersAreKept) {
  CannedServer server;
  HttpResponse response = PerformRequest(Post(server.Url() + "/"));
  // Lookups ignore case, and a missing header gives an empty string.
  EXPECT_EQ(HeaderValue(response.headers, "content-type"), "text/plain");
  EXPECT_EQ(HeaderValue(response.headers, "CONTENT-LENGTH"), "1");
  EXPECT_EQ(HeaderValue(response.headers, "X-Missing"), "");
}

class HttpClientTls : public ::testing::Test {
 protected:
  TempDir dir_;
  // Two separate self-signed certificates, so one cannot vouch for the other.
  TestCertificate cert_ = TestCertificate::Make(dir_);
  TestCertificate other_ = TestCertificate::Make(dir_, "other");
};

TEST_F(HttpClientTls, AServerCertificateIsVerifiedAgainstTheSystemSetPlusTheExtraFile) {
  CannedServer server(cert_);
  struct Case {
    std::string ca_file;
    bool delivered;
  };
  // Order matters. The last case follows a verified success and checks that the pooled connection
  // is not reused without the extra file.
  const Case cases[] = {
      {"", false},                         // self-signed: not in the system's set
      {other_.cert_path, false},           // an unrelated extra certificate does not help
      {dir_.PathOf("missing.pem"), false}, // an unreadable file adds nothing
      {cert_.cert_path, true},
      {"", false},  // a connection verified with the extra file is not lent to a request without it
  };
  for (const Case& c : cases) {
    HttpRequest r = Post(server.Url() + "/");
    r.ca_file = c.ca_file;
    HttpResponse response = PerformRequest(r);
    EXPECT_EQ(response.delivered, c.delivered) << c.ca_file << " " << response.error;
  }
  // Only the case with the matching certificate is expected to reach the server's handler.
  EXPECT_EQ(server.Count(), 1u);  // nothing reached the handler over an unverified connection
}

TEST(TrustStore, HoldsTheSystemSetAndIsSharedUntilTheExtraFileChanges) {
  TempDir dir;
  const std::string extra = TestCertificate::Make(dir).cert_path;
  // Equal paths are expected to return the same store, and a different extra file a different one.
  X509_STORE* system = SharedTrustStore("");
  X509_STORE* with_extra = SharedTrustStore(extra);
  X509_STORE* again = SharedTrustStore(extra);
  ASSERT_NE(system, nullptr);
  // The count is checked only where that system bundle file is present.
  if (access("/etc/ssl/certs/ca-certificates.crt", R_OK) == 0) {
    EXPECT_GT(sk_X509_OBJECT_num(X509_STORE_get0_objects(system)), 0);
  }
  EXPECT_NE(system, with_extra);
  EXPECT_EQ(with_extra, again);
  // A new certificate in the file's place builds a new store.
  TestCertificate::Make(dir);
  // The access time is set to now and the modification time to one second after the epoch, so the
  // cached entry's time stamp no longer matches.
  struct timespec times[2] = {{0, UTIME_NOW}, {1, 0}};  // a time stamp that cannot match
  ASSERT_EQ(utimensat(AT_FDCWD, extra.c_str(), times, 0), 0);
  X509_STORE* renewed = SharedTrustStore(extra);
  EXPECT_NE(renewed, with_extra);
  // Every call's result is freed once, the two equal pointers included, so each call is expected
  // to hand out its own reference.
  for (X509_STORE* store : {system, with_extra, again, renewed}) X509_STORE_free(store);
}

TEST_F(HttpClientTls, TheHostNameIsVerifiedToo) {
  CannedServer server(cert_);
  // The certificate names 127.0.0.1 only.
  HttpRequest r = Post("https://localhost:" + std::to_string(server.Port()) + "/");
  r.ca_file = cert_.cert_path;
  EXPECT_FALSE(PerformRequest(r).delivered);
}

}  // namespace
}  // namespace vh::web
