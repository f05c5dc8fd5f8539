/*
 * Tests the chain from checking the connection to signing in, downloading the index and probing
 * the network, against a real service process. In SetUp, the configuration is pointed at that
 * service, an account is created there, and the same credentials are stored locally, so a
 * controller built afterwards starts by connecting. The controller's threads post their results to
 * the loop, and PumpUntil delivers them on the test thread until the awaited state appears. Other
 * tests cover a refused password leading to a sign-in question, failed sign-ins leaving the
 * controller's state and the stored credentials as they were, signing in with the stored account,
 * listing its folders, signing out, and the probe following the service up and down.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "app/client_api.h"
#include "app/messages.h"
#include "base/digest.h"
#include "store/config.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/support/process.h"
#include "tests/support/service_fixture.h"
#include "web/account.h"

namespace vh::app {
namespace {

// A controller whose configuration names a running stand-in service and a registered account.
class ConnectChainTest : public ControllerTest {
 protected:
  // The order matters here. UseService must write the service address and certificate first,
  // because CreateUser reads them back through FromConfig. The credentials saved afterwards use
  // the same password the account was created with.
  void SetUp() override {
    ASSERT_TRUE(UseService(service.Url(), service.CertPath()));
    web::AccountInfo info;
    ASSERT_EQ(web::CreateUser(web::FromConfig(ConfigPath(), {}), "eve@example.com", "Eve",
                              "pw1", "DESK", info, {}),
              web::kAccountSignedIn);
    ASSERT_TRUE(store::SaveCredentials(ConfigPath(), "eve@example.com", "pw1", "DESK",
                                       kTestMachineKey));
  }

  // Delivers what the controller's threads post until `condition` holds.
  template <typename Condition>
  bool PumpUntil(Condition condition) {
    // Each poll delivers whatever the threads have posted and then tests the condition. The result
    // is whatever WaitUntil reports.
    return test::WaitUntil([&] {
      loop.ProcessPosted();
      return condition();
    });
  }

  // The fixture owns this process, and Stop makes the service unreachable for the later steps of a
  // test.
  test::ServiceProcess service;
};

TEST_F(ConnectChainTest, CheckThreadLeadsToSignInWithTheStoredAccount) {
  Controller& c = Make();
  // FormCreate chooses Connect because credentials are stored and no login switch has been
  // written.
  ASSERT_EQ(c.FormCreate(), StartDecision::Connect);
  c.StartCheckConnectThread();
  // The identity is polled through IdentitySnapshot while the loop is pumped. The bucket is filled
  // once the sign-in answer has been taken in.
  ASSERT_TRUE(PumpUntil([&] { return c.IdentitySnapshot().bucket == "vadire"; }));
  EXPECT_EQ(c.identity.computer_number, 1);
  EXPECT_EQ(c.identity.bucket, "vadire");
  EXPECT_EQ(c.identity.storage_key.size(), 20u);
  EXPECT_EQ(c.identity.storage_secret.size(), 40u);
  EXPECT_EQ(c.account.quota_gib, "10");
  EXPECT_EQ(c.identity.display_name, "Eve");
  EXPECT_EQ(c.targets.app_version, "1.0.2.1");
  // No question is asked, because the stored password was accepted.
  EXPECT_TRUE(recorded.Of<Question>().empty());

  // The index download follows and fills the local tables and the shell's folder list.
  ASSERT_TRUE(PumpUntil([&] { return c.flags.index_stored.load(); }));
  loop.ProcessPosted();
  EXPECT_EQ(c.SqliteDB->QueryText("select foldername from watcherfolderlist"), "My Vanehold");
  EXPECT_EQ(c.SqliteDB->QueryText("select pcname from userpclist"), "DESK");
  EXPECT_EQ(c.SqliteDBEx->Query("select * from watcherpath").Count(), 1);
  EXPECT_EQ(c.nWatcherDirCount, 1);
  EXPECT_FALSE(c.SqliteDB->QueryText("select lastupdatetime from userlastupdate").empty());
}

TEST_F(ConnectChainTest, RefusedAccountAsksTheUserToSignInAgain) {
  // A wrong password is saved before Make, so the controller loads the refused credentials.
  ASSERT_TRUE(store::SaveCredentials(ConfigPath(), "eve@example.com", "not-it", "DESK",
                                     kTestMachineKey));
  Controller& c = Make();
  c.FormCreate();
  // Posting WMUserConnected directly starts the sign-in without running the check thread.
  loop.Post({WMUserConnected});
  ASSERT_TRUE(PumpUntil([&] { return !recorded.Of<Question>().empty(); }));
  const Question asked = recorded.Of<Question>()[0];
  EXPECT_EQ(asked.kind, QuestionKind::kSignInAgain);
  EXPECT_EQ(asked.args, std::vector<std::string>{"eve@example.com"});
  EXPECT_EQ(c.identity.account_number, 0);
  EXPECT_FALSE(loop.TimerActive(kTimerConnectRetry));  // a refusal is not tried again

  // Nobody signs in: the run ends, with the code that says no account can be used.
  c.AnswerQuestion(asked.id, false);
  EXPECT_EQ(loop.Run(), 2);
}

TEST_F(ConnectChainTest, AFailedSignInKeepsWhatTheControllerHoldsAndWhatIsStored) {
  Controller& c = Make();
  c.FormCreate();
  ClientApi api(c);
  // The form passes an empty second field and the given password, so the same sign-in can be
  // repeated with different passwords.
  auto sign_in = [&api](const std::string& password) {
    return Await<AccountOutcome>([&](auto done) { api.SignIn({"eve@example.com", "", password, "DESK"}, done); });
  };
  ASSERT_EQ(sign_in("pw1").result, AccountResult::kSignedIn);
  // This snapshot covers every identity, account and target field a sign-in could overwrite.
  // used_bytes is atomic, hence the load().
  auto held = [&c] {
    return std::make_tuple(c.identity.account_number, c.identity.computer_number, c.identity.storage_key,
                           c.identity.storage_secret, c.account.quota_gib, c.account.used_bytes.load(),
                           c.targets.app_version, c.identity.display_name, c.identity.account_name,
                           c.identity.password_digest);
  };
  const auto before = held();
  ASSERT_NE(std::get<0>(before), 0);
  // The password is kept as the MD5 text of what was typed.
  EXPECT_EQ(std::get<9>(before), base::MD5Text("pw1"));
  EXPECT_TRUE(c.flags.signed_in_by_wizard);

  // A refused sign-in and an unreachable service both leave the snapshot and the stored digest
  // unchanged.
  EXPECT_EQ(sign_in("not-it").result, AccountResult::kRefused);
  EXPECT_EQ(held(), before);
  service.Stop();
  EXPECT_EQ(sign_in("pw1").result, AccountResult::kUnreachable);
  EXPECT_EQ(held(), before);
  EXPECT_EQ(store::LoadCredentials(ConfigPath(), kTestMachineKey)->password_digest, base::MD5Text("pw1"));
}

TEST_F(ConnectChainTest, TheStoredAccountSignsInAndTheAccountsFoldersAreRead) {
  Controller& c = Make();
  c.FormCreate();
  ClientApi api(c);
  // SignInStored signs in with the credentials the configuration holds.
  const AccountOutcome outcome = Await<AccountOutcome>([&](auto done) { api.SignInStored(done); });
  EXPECT_EQ(outcome.result, AccountResult::kSignedIn);
  EXPECT_EQ(outcome.account_name, "eve@example.com");
  EXPECT_EQ(c.identity.account_number, outcome.account_number);
  const auto folders = Await<std::vector<BackupFolder>>([&](auto done) { api.ListFolders(done); });
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(folders[0].is_default);

  // Refused: nothing of the earlier sign-in is lost, and the caller is told.
  ASSERT_TRUE(store::SaveCredentials(ConfigPath(), "eve@example.com", "not-it", "DESK", kTestMachineKey));
  c.identity.password_digest = base::MD5Text("not-it");
  EXPECT_EQ(Await<AccountOutcome>([&](auto done) { api.SignInStored(done); }).result, AccountResult::kRefused);
  EXPECT_EQ(c.identity.account_number, outcome.account_number);
}

TEST_F(ConnectChainTest, SigningOutForgetsTheStoredAccountAndEndsTheRun) {
  Controller& c = Make();
  c.FormCreate();
  ClientApi api(c);
  // After SignOut no credentials can be loaded, and the run ends with kRunEndedWithoutAccount.
  EXPECT_TRUE(Await<bool>([&](auto done) { api.SignOut(done); }));
  EXPECT_FALSE(store::LoadCredentials(ConfigPath(), kTestMachineKey));
  EXPECT_EQ(loop.Run(), kRunEndedWithoutAccount);
}

TEST_F(ConnectChainTest, ProbeFollowsTheServiceAndChainsItself) {
  Controller& c = Make();
  c.FormCreate();
  // A zero pause lets each chained probe run without delay.
  c.ProbePause = std::chrono::milliseconds(0);
  int probes = 0;
  // Each probe announces its end with WMUserInternetQuery, and this handler counts those messages.
  loop.SetMessageHandler([&](const platform::Message& m) {
    if (m.id == WMUserInternetQuery) ++probes;
  });
  // Setting disconnected first shows that a probe which reaches the service clears it.
  c.flags.disconnected = true;
  c.StartInternetQueryThread();
  ASSERT_TRUE(PumpUntil([&] { return probes == 1; }));
  EXPECT_FALSE(c.flags.disconnected);

  // Once the service is stopped, the next probe sets disconnected again.
  service.Stop();
  c.StartInternetQueryThread();
  ASSERT_TRUE(PumpUntil([&] { return probes == 2; }));
  EXPECT_TRUE(c.flags.disconnected);
}

}  // namespace
}  // namespace vh::app
