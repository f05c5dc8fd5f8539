/*
 * Checks that the account calls, sign-in via CheckUser and registration via CreateUser, send their
 * forms only to an https service URL, whatever the case of the scheme. They must also refuse any
 * redirect from TLS to plain HTTP. The fixture runs one TLS and one plain canned server, and
 * kCalls lets every case run for both calls. A final test shows that PerformRequest itself still
 * follows a 307 from one https server to another and carries the body along.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/endpoints.h"
#include "tests/support/canned_server.h"
#include "tests/web/web_test_support.h"
#include "web/account.h"
#include "web/http_client.h"

namespace vh::web {

using protocol::kSignInPath;
namespace {

using vh::test::CannedReply;
using vh::test::CannedServer;
using vh::test::TempDir;
using vh::test::TestCertificate;
using test::ContextFor;

// Sign-in and registration against a TLS server and a plain one; only the first may hear them.
class HttpsOnly : public ::testing::Test {
 protected:
  TempDir dir_;
  TestCertificate cert_ = TestCertificate::Make(dir_);
  CannedServer tls_{cert_};
  CannedServer plain_;

  // The test certificate is passed as the extra CA, so the TLS server verifies and any failure
  // comes from the scheme rule.
  WebContext ContextAt(const std::string& base_url) const {
    return ContextFor(dir_, base_url, cert_.cert_path);
  }
  // The scheme is inserted as given, keeping mixed case such as "hTTpS".
  static std::string WithScheme(const std::string& scheme, const CannedServer& server) {
    return scheme + "://127.0.0.1:" + std::to_string(server.Port());
  }
};

struct AccountCall {
  const char* name;
  // Captureless lambdas convert to this plain function pointer.
  int (*call)(const WebContext& ctx, AccountInfo& info);
};

const AccountCall kCalls[] = {
    {"sign-in",
     [](const WebContext& ctx, AccountInfo& info) {
       return CheckUser(ctx, "anna@example.com", "5ebe2294ecd0e0f08eab7690d2a6ee69", "Desk", info, {});
     }},
    {"registration",
     [](const WebContext& ctx, AccountInfo& info) {
       return CreateUser(ctx, "anna@example.com", "Anna", "secret-pw", "Desk", info, {});
     }},
};

TEST_F(HttpsOnly, AccountFormsGoOnlyToAnHttpsServiceUrl) {
  // A "0" makes both calls return kAccountFailed, so info.delivered alone shows whether the form
  // was sent.
  tls_.SetDefault({200, "text/plain", "0", {}});  // any reply: only whether it was asked counts
  plain_.SetDefault({200, "text/plain", "0", {}});
  struct Case {
    std::string scheme;
    bool https;
  };
  const Case cases[] = {{"http", false}, {"HTTP", false}, {"https", true}, {"HTTPS", true}, {"hTTpS", true}};
  for (const AccountCall& call : kCalls) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(call.name) + " " + c.scheme);
      const CannedServer& server = c.https ? tls_ : plain_;
      const std::size_t tls_before = tls_.Count();
      AccountInfo info;
      EXPECT_EQ(call.call(ContextAt(WithScheme(c.scheme, server)), info), kAccountFailed);
      // Each https case reaches the TLS server exactly once; the plain server is never reached,
      // even under "http".
      EXPECT_EQ(tls_.Count(), tls_before + (c.https ? 1 : 0));
      EXPECT_EQ(plain_.Count(), 0u);
      EXPECT_EQ(info.delivered, c.https);
      if (!c.https) {
        EXPECT_EQ(info.undelivered.kind, DeliveryFailure::Kind::kNotHttps);
        EXPECT_NE(info.undelivered.detail.find("is not https"), std::string::npos) << info.undelivered.detail;
      }
    }
  }
}

// 307 and 308 repeat the POST with its form; 302 turns it into a GET. None may leave TLS.
TEST_F(HttpsOnly, AccountFormsDoNotFollowARedirectToPlainHttp) {
  plain_.SetDefault({200, "text/plain", "0", {}});
  for (const AccountCall& call : kCalls) {
    for (int status : {302, 307, 308}) {
      SCOPED_TRACE(std::string(call.name) + " " + std::to_string(status));
      // The redirect points at the plain server's sign-in path; each iteration queues a fresh one.
      tls_.Queue({{status, "text/plain", "", {}, {{"Location", plain_.Url() + kSignInPath}}}});
      AccountInfo info;
      EXPECT_EQ(call.call(ContextAt(tls_.Url()), info), kAccountFailed);
      EXPECT_FALSE(info.delivered);
      EXPECT_EQ(plain_.Count(), 0u);
    }
  }
}

// The request is built directly, and its method is left at its default. The 307 target must
// receive the same body "a=1".
TEST_F(HttpsOnly, ARedirectBetweenHttpsServersIsStillFollowed) {
  CannedServer other{cert_};
  other.SetDefault({200, "text/plain", "arrived", {}});
  tls_.Queue({{307, "text/plain", "", {}, {{"Location", other.Url() + "/moved"}}}});
  HttpRequest request;
  request.url = tls_.Url() + "/start";
  request.body = "a=1";
  request.ca_file = cert_.cert_path;
  const HttpResponse response = PerformRequest(request);
  ASSERT_TRUE(response.delivered) << response.error;
  EXPECT_EQ(response.body, "arrived");
  ASSERT_EQ(other.Count(), 1u);
  EXPECT_EQ(other.Received()[0].body, "a=1");
}

}  // namespace
}  // namespace vh::web
