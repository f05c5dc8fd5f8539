// The request layer, sign-in, registration and probes against the real stand-in service over
// HTTPS, trusting its self-signed certificate through the extra CA file.
#include <gtest/gtest.h>

#include "protocol/endpoints.h"
#include "base/digest.h"
#include "tests/support/service_fixture.h"
#include "tests/web/web_test_support.h"
#include "web/account.h"
#include "web/connectivity.h"

namespace vh::web {

using protocol::kTestConnectPath;
namespace {

using namespace std::chrono_literals;
using test::ContextFor;

// One service process is shared by every test of the suite: it is started in SetUpTestSuite and
// deleted in TearDownTestSuite. Each test gets its own TempDir and warning list.
class AgainstService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new vh::test::ServiceProcess(); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }

  // With trusted false no CA file is passed, so the service's self-signed certificate is not
  // trusted and TLS verification is expected to fail.
  WebContext Context(bool trusted = true) {
    return ContextFor(dir_, service_->Url(), trusted ? service_->CertPath() : std::string());
  }
  // Records each warning as caption|text so a test can assert that none arrived.
  WarnFn Warn() {
    return [this](const std::string& caption, const std::string& text) { warnings_.push_back(caption + "|" + text); };
  }

  static vh::test::ServiceProcess* service_;
  vh::test::TempDir dir_;
  std::vector<std::string> warnings_;
};

vh::test::ServiceProcess* AgainstService::service_ = nullptr;

TEST_F(AgainstService, RegisterThenSignIn) {
  const WebContext ctx = Context();
  AccountInfo made;
  ASSERT_EQ(CreateUser(ctx, "reg@example.com", "Ren\xC3\xA9", "open sesame", "Desk", made, Warn()), kAccountSignedIn);
  EXPECT_TRUE(made.delivered);
  EXPECT_GT(made.account_number, 0);
  EXPECT_GT(made.computer_number, 0);
  EXPECT_EQ(made.public_key.size(), 20u);
  EXPECT_EQ(made.private_key.size(), 40u);
  EXPECT_EQ(made.user_space, "10");
  EXPECT_EQ(made.total_use_size, 0);
  EXPECT_EQ(made.display_name, "Ren\xC3\xA9");
  // The account keeps the MD5 text of the password, and CheckUser later takes that digest, not the
  // plain password.
  EXPECT_EQ(made.password_digest, base::MD5Text("open sesame"));

  AccountInfo signed_in;
  ASSERT_EQ(CheckUser(ctx, "reg@example.com", made.password_digest, "Desk", signed_in, Warn()), kAccountSignedIn);
  EXPECT_EQ(signed_in.account_number, made.account_number);
  EXPECT_EQ(signed_in.computer_number, made.computer_number);  // same computer name, same number
  EXPECT_EQ(signed_in.private_key, made.private_key);
  EXPECT_EQ(signed_in.display_name, "Ren\xC3\xA9");

  AccountInfo elsewhere;
  // A different computer name under the same account yields a new computer number.
  ASSERT_EQ(CheckUser(ctx, "reg@example.com", made.password_digest, "Laptop", elsewhere, Warn()), kAccountSignedIn);
  EXPECT_NE(elsewhere.computer_number, made.computer_number);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(AgainstService, RefusalsAndTakenNames) {
  const WebContext ctx = Context();
  AccountInfo info;
  ASSERT_EQ(CreateUser(ctx, "taken@example.com", "", "pw-one", "Desk", info, Warn()), kAccountSignedIn);
  AccountInfo again;
  // The address differs only in case and is still reported as taken.
  EXPECT_EQ(CreateUser(ctx, "TAKEN@example.com", "", "pw-two", "Desk", again, Warn()), kAccountExists);
  AccountInfo wrong;
  EXPECT_EQ(CheckUser(ctx, "taken@example.com", base::MD5Text("pw-two"), "Desk", wrong, Warn()), kAccountRefused);
  // A wrong password still counts as delivered: the service answered, it just refused.
  EXPECT_TRUE(wrong.delivered);
  AccountInfo unknown;
  EXPECT_EQ(CheckUser(ctx, "nobody@example.com", base::MD5Text("x"), "Desk", unknown, Warn()), kAccountRefused);
  AccountInfo nameless;
  ASSERT_EQ(CheckUser(ctx, "taken@example.com", base::MD5Text("pw-one"), "Desk", nameless, Warn()), kAccountSignedIn);
  EXPECT_EQ(nameless.display_name, "");  // the service sends "nil"
}

TEST_F(AgainstService, AnUntrustedCertificateIsNotDelivered) {
  AccountInfo info;
  // Without the CA file the TLS handshake fails, so no reply is delivered and the result is
  // kAccountFailed rather than kAccountRefused.
  EXPECT_EQ(CheckUser(Context(false), "reg@example.com", base::MD5Text("x"), "Desk", info, Warn()), kAccountFailed);
  EXPECT_FALSE(info.delivered);
  EXPECT_FALSE(CheckConnectRun(Context(false), {}, 1, 10ms));
}

TEST_F(AgainstService, ProbesSeeTheServiceUp) {
  const WebContext ctx = Context();
  EXPECT_TRUE(CheckConnectRun(ctx, {}, 1, 10ms));
  EXPECT_TRUE(TestConnect(ctx, {}));
  // CheckUrl takes the full URL, a timeout and the CA file directly rather than a WebContext.
  EXPECT_TRUE(CheckUrl(ctx.base_url + kTestConnectPath, 5000ms, ctx.ca_file, {}));
}

// Starts its own service rather than the shared one, so stopping it affects no other test; the
// first probe confirms the service was up before Stop.
TEST(ServiceGone, SignInIsNotDeliveredAndProbesFail) {
  vh::test::ServiceProcess service;
  vh::test::TempDir dir;
  const WebContext ctx = ContextFor(dir, service.Url(), service.CertPath());
  ASSERT_TRUE(CheckConnectRun(ctx, {}, 1, 10ms));
  service.Stop();
  AccountInfo info;
  EXPECT_EQ(CheckUser(ctx, "a@example.com", base::MD5Text("x"), "Desk", info, {}), kAccountFailed);
  EXPECT_FALSE(info.delivered);
  EXPECT_FALSE(CheckConnectRun(ctx, {}, 2, 10ms));
  EXPECT_FALSE(CheckUrl(ctx.base_url + kTestConnectPath, 1000ms, ctx.ca_file, {}));
}

}  // namespace
}  // namespace vh::web
