/*
 * Starts the real service binary through ServiceProcess and checks it from outside over HTTPS. The
 * tests cover the test-connect endpoint, literal path matching, and the certificate and key
 * written under the data directory. They also cover a stop and restart that keeps certificate, key
 * and accounts, the request-body limit, and refusal to start on a bad manifest. Each test builds
 * its own ServiceProcess. The TLS test builds a second one only to have a certificate that must
 * not verify. A reply status of 0 with a non-empty error is how these tests see a request that got
 * no HTTP answer at all.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/service/account_requests.h"
#include "tests/service/https_client.h"
#include "tests/support/process.h"
#include "tests/support/service_fixture.h"

namespace vh::test {
namespace {

// Every test that only needs a live answer uses this path.
constexpr const char* kTestConnectPath = "/interface/win/testconnect_d.php";

TEST(ServiceProcess, TestConnectAnswersOneToGetAndPost) {
  ServiceProcess service;
  const std::string url = service.Url() + kTestConnectPath;
  // The same four checks run over a GET with a null body and a POST with an empty body, so both
  // methods must answer with the same plain-text "1".
  for (const HttpsReply& reply : {HttpsRequest(url, service.CertPath(), nullptr),
                                  HttpsPost(url, service.CertPath(), "")}) {
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "1");
    EXPECT_EQ(reply.content_type, "text/plain; charset=utf-8");
  }
}

TEST(ServiceProcess, UnknownPathIsNotFound) {
  ServiceProcess service;
  // An unknown endpoint under the same prefix is refused with 404 rather than some fallback page.
  EXPECT_EQ(HttpsPost(service.Url() + "/interface/win/nothing_d.php", service.CertPath(), "").status, 404);
  // Paths are literal: a dot matches only a dot.
  EXPECT_EQ(HttpsPost(service.Url() + "/interface/win/testconnect_dXphp", service.CertPath(), "").status, 404);
}

TEST(ServiceProcess, TlsIsVerifiedAgainstThePrintedCertificate) {
  // other is started only for its certificate: checking this service's URL against other's
  // certificate must fail before any HTTP exchange.
  ServiceProcess service, other;
  ASSERT_TRUE(std::filesystem::path(service.CertPath()).is_absolute());
  EXPECT_EQ(service.CertPath(), service.DataDir() + "/tls/cert.pem");
  struct stat key_info {};
  ASSERT_EQ(stat((service.DataDir() + "/tls/key.pem").c_str(), &key_info), 0);
  // Masking with 0777 keeps only the permission bits, so the private key must be readable and
  // writable by its owner alone.
  EXPECT_EQ(key_info.st_mode & 0777, 0600u);

  // "localhost" is a name the certificate carries, too.
  const std::string by_name = "https://localhost:" + std::to_string(service.Port()) + kTestConnectPath;
  // The same certificate must also verify when the host is given as localhost instead of the
  // address in Url().
  EXPECT_EQ(HttpsRequest(by_name, service.CertPath(), nullptr).body, "1");
  // Another service's certificate does not vouch for this one.
  const HttpsReply wrong_ca = HttpsRequest(service.Url() + kTestConnectPath, other.CertPath(), nullptr);
  EXPECT_EQ(wrong_ca.status, 0);
  EXPECT_NE(wrong_ca.error, "");
}

TEST(ServiceProcess, StopsCleanlyAndComesBackWithItsCertificateAndState) {
  ServiceProcess service;
  const std::string certificate = TempDir::ReadFile(service.CertPath());
  const std::string key = TempDir::ReadFile(service.DataDir() + "/tls/key.pem");
  ASSERT_EQ(Register(service, RegistrationForm{}).Lines().at(0), "1");

  // Stop returns the process's exit status; 0 means a clean shutdown, and a request right after
  // must get no HTTP reply (status 0).
  EXPECT_EQ(service.Stop(), 0);
  EXPECT_EQ(HttpsRequest(service.Url() + kTestConnectPath, service.CertPath(), nullptr).status, 0);
  // Restart reuses the same data directory, so the certificate, key and the account registered
  // above must all survive it.
  service.Restart();

  EXPECT_EQ(TempDir::ReadFile(service.CertPath()), certificate);
  EXPECT_EQ(TempDir::ReadFile(service.DataDir() + "/tls/key.pem"), key);
  EXPECT_EQ(HttpsRequest(service.Url() + kTestConnectPath, service.CertPath(), nullptr).body, "1");
  // Signing in with the default form succeeds only because the account registered before the stop
  // was kept.
  EXPECT_EQ(SignIn(service, SignInForm{}).Lines().at(0), "1");
}

TEST(ServiceProcess, BodiesOverTheLimitAreRefusedAndLargeFormsAreRead) {
  ServiceProcess service;
  // 2 << 20 is 2 MiB of 'a', over the service's body limit, so the whole request is refused with
  // 413.
  const HttpsReply huge = PostForm(service, kRegisterPath, std::string(2 << 20, 'a'), {});
  EXPECT_EQ(huge.status, 413);

  // Far over the 8 KiB that the HTTP library's own form parser accepts.
  RegistrationForm form;
  form.surname = std::string(20000, 'n');
  const auto lines = Register(service, form).Lines();
  ASSERT_EQ(lines.size(), 29u);
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(base::Base64Decode(lines[24]), form.surname);
}

TEST(ServiceProcess, RefusesToStartWithABadManifest) {
  TempDir dir;
  // The second line names a key the manifest parser does not know, so startup must fail there.
  const std::string manifest = dir.WriteFile("manifest.ini", "app_version = 2.0\nap_md5 = x\n");
  // Port 0 lets the system pick a free port; the process must exit with status 1, name the line
  // and key on stderr, and never print its "Serving" line.
  ChildProcess child({ServiceProcess::BinaryPath(), "--data-dir", dir.PathOf("data"), "--listen",
                      "127.0.0.1:0", "--manifest", manifest},
                     {});
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_NE(child.Stderr().find("line 2: unknown key \"ap_md5\""), std::string::npos) << child.Stderr();
  EXPECT_EQ(child.Stdout().find("Serving"), std::string::npos);
}

}  // namespace
}  // namespace vh::test
