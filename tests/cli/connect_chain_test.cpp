/*
 * Checks how a headless run of the client signs in with the stored account. RegisterAccount must
 * run first to store the credentials in AppDir. Each test then breaks one condition: the service
 * is stopped, automatic login is turned off, or the stored password is changed. It then watches
 * the log or the exit code. Running clients are ended with SIGTERM and must exit 0.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "platform/machine_identity.h"
#include "store/config.h"
#include "tests/cli/cli_fixture.h"

namespace vh::cli {
namespace {

class ConnectChainTest : public CliTest {
 protected:
  // Registers with the plain --password flag, storing the credentials in the app folder's
  // VHConfig.ini for later runs.
  void RegisterAccount() {
    auto reg = Vanehold(AppDir(), {"register", "--email", "cy@example.com", "--name", "Cy",
                                   "--password", "pw1", "--pc-name", "PC", "--service-url",
                                   service.Url(), "--ca-file", service.CertPath()});
    ASSERT_EQ(reg->Wait(), 0) << reg->Stderr();
  }
  // Reads the whole log file on each call, so WaitUntil sees lines as soon as the client writes
  // them.
  std::string Log() { return test::TempDir::ReadFile(AppDir() + "/vanehold.log"); }

  test::ServiceProcess service;
};

TEST_F(ConnectChainTest, ServiceDownAtStartIsWaitedForAndSignInFollows) {
  RegisterAccount();
  service.Stop();
  auto client = Vanehold(AppDir(), {"run", "--headless"});
  // Waiting for the Connecting status first means the sleep below is time spent with the client
  // already trying a service that is down.
  ASSERT_TRUE(test::WaitUntil([&] { return Log().find("Status:Connecting...") != std::string::npos; }));
  // Let a few attempts of the check find nobody there.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // No sign-in may be logged while the service is down.
  EXPECT_EQ(Log().find("signed in as account"), std::string::npos);

  service.Restart();
  // Account 1 and computer 1, because this service instance holds only the account registered
  // above.
  EXPECT_TRUE(test::WaitUntil([&] { return Log().find("signed in as account 1, computer 1") != std::string::npos; }))
      << Log();
  // The index follows sign-in: the default folder registered with the account is bound here.
  EXPECT_TRUE(test::WaitUntil([&] {
    return Log().find("index stored; 1 backup folder(s) bound on this computer") != std::string::npos;
  })) << Log();
  client->Signal(SIGTERM);
  EXPECT_EQ(client->Wait(), 0);
}

TEST_F(ConnectChainTest, LoginAutomaticallyOffIsTurnedOnByTheSignInItAdvises) {
  RegisterAccount();
  ASSERT_TRUE(store::SaveLoginAutomatically(AppDir() + "/VHConfig.ini", false));
  auto refused = Vanehold(AppDir(), {"run", "--headless"});
  // With automatic login off, the run refuses with exit code 2 and advises a signin.
  EXPECT_EQ(refused->Wait(), 2);
  EXPECT_NE(refused->Stderr().find("Sign in with \"vanehold signin\""), std::string::npos) << refused->Stderr();

  auto sign_in = Vanehold(AppDir(), {"signin", "--email", "cy@example.com", "--password", "pw1", "--pc-name", "PC"});
  ASSERT_EQ(sign_in->Wait(), 0) << sign_in->Stderr();
  // A successful signin turns automatic login back on, so the next run signs in by itself.
  EXPECT_TRUE(store::ReadConfig(AppDir() + "/VHConfig.ini").automatically);
  auto client = Vanehold(AppDir(), {"run", "--headless"});
  EXPECT_TRUE(test::WaitUntil([&] { return Log().find("signed in as account 1, computer 1") != std::string::npos; }))
      << Log() << client->Stderr();
  client->Signal(SIGTERM);
  EXPECT_EQ(client->Wait(), 0);
}

TEST_F(ConnectChainTest, RefusedStoredAccountEndsTheRunWithAMessage) {
  RegisterAccount();
  // The stored password no longer matches the account.
  ASSERT_TRUE(store::SaveCredentials(AppDir() + "/VHConfig.ini", "cy@example.com", "changed",
                                     "PC", platform::MachineKey()));
  auto client = Vanehold(AppDir(), {"run", "--headless"});
  // Exit code 2 here too: the service refuses the changed password and the run ends instead of
  // retrying.
  EXPECT_EQ(client->Wait(), 2);
  EXPECT_NE(client->Stderr().find("Sign in again with \"vanehold signin\""), std::string::npos)
      << client->Stderr();
}

}  // namespace
}  // namespace vh::cli
