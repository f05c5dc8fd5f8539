#include <gtest/gtest.h>

#include "app/messages.h"
#include "store/config.h"
#include "store/ini_file.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/support/canned_server.h"
#include "tests/support/process.h"
#include "tests/web/web_test_support.h"

namespace vh::app {
namespace {

using namespace std::chrono_literals;
using test::CannedReply;

// A controller with a stored account whose service is a canned server: each check of the
// connection and each sign-in takes the next queued reply.
class SignInRetryTest : public ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseService(server.Url(), cert.cert_path));
    ASSERT_TRUE(store::SaveCredentials(ConfigPath(), "eve@example.com", "pw1", "DESK", kTestMachineKey));
  }

  Controller& Start() {
    Controller& c = Make();
    EXPECT_EQ(c.FormCreate(), StartDecision::Connect);
    c.ProbePause = 1h;  // long enough that only the test's clock can end it
    return c;
  }

  template <typename Condition>
  bool PumpUntil(Condition condition) {
    return test::WaitUntil([&] {
      loop.ProcessPosted();
      return condition();
    });
  }
  bool RetryPending() { return loop.TimerActive(kTimerConnectRetry); }

  void SetProxyType(const char* type) {
    store::IniFile ini(ConfigPath());
    ini.Write("Proxy", "Type", type);
    ASSERT_TRUE(ini.Save());
  }

  static std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  web::test::LogCapture log;
  test::TestCertificate cert = test::TestCertificate::Make(dir);
  test::CannedServer server{cert};
};

TEST_F(SignInRetryTest, AnUndeliveredSignInWaitsAndIsLoggedOncePerKindOfFailure) {
  const CannedReply answered{200, "text/plain", "1"};
  struct Turn {
    CannedReply sign_in;
    std::string logged;  // the detail logged for this turn; empty: nothing new
  };
  const Turn turns[] = {
      {{500, "text/plain", "1"}, "HTTP status 500"},
      {{404, "text/html", "<h1>gone</h1>"}, ""},  // the same kind again
      {{200, "text/plain", ""}, "empty reply"},
      {{200, "text/plain", ""}, ""},
  };
  Controller& c = Start();
  server.Queue({answered, turns[0].sign_in});
  c.StartCheckConnectThread();
  for (std::size_t i = 0; i < std::size(turns); ++i) {
    ASSERT_TRUE(PumpUntil([&] { return RetryPending(); })) << i;
    EXPECT_EQ(server.Count(), 2 * (i + 1)) << i;
    EXPECT_EQ(loop.ProcessPosted(), 0u) << i;  // no disconnect message to start a check at once
    if (!turns[i].logged.empty()) {
      EXPECT_NE(log.Text().find("[SignIn] the sign-in did not reach the service (" + turns[i].logged),
                std::string::npos)
          << log.Text();
    }
    if (i + 1 == std::size(turns)) break;
    loop.Advance(c.ProbePause - 1ms);
    EXPECT_TRUE(RetryPending()) << i;
    server.Queue({answered, turns[i + 1].sign_in});
    loop.Advance(1ms);
  }
  EXPECT_EQ(Occurrences(log.Text(), "[SignIn]"), 2u) << log.Text();
  // Not delivered is no refusal: nobody is asked for the password.
  EXPECT_TRUE(recorded.Of<Question>().empty());
}

TEST_F(SignInRetryTest, AnUnusableProxyIsReportedAndCheckedAgainAfterAPause) {
  SetProxyType("2");  // entered by hand, but with no server
  Controller& c = Start();
  c.StartCheckConnectThread();
  ASSERT_TRUE(PumpUntil([&] { return RetryPending(); }));
  EXPECT_EQ(server.Count(), 0u);
  ASSERT_EQ(recorded.Of<ConnectionChanged>().size(), 1u);
  EXPECT_EQ(recorded.Of<ConnectionChanged>()[0].connection, Connection::kProxyUnusable);
  EXPECT_EQ(recorded.Of<ConnectionChanged>()[0].detail, "the proxy entered by hand names no server");
  EXPECT_EQ(Occurrences(log.Text(), "[Proxy] the proxy entered by hand names no server"), 1u) << log.Text();

  // Corrected in the options: the next check goes out.
  SetProxyType("0");
  server.Queue({CannedReply{200, "text/plain", "1"}});
  loop.Advance(c.ProbePause);
  EXPECT_TRUE(server.WaitForRequests(1));
}

// A sign-in waits on the service away from the loop, whose timers keep time meanwhile.
TEST_F(SignInRetryTest, TheLoopKeepsItsTimersWhileASignInWaitsOnASlowService) {
  Start();
  server.Queue({CannedReply{200, "text/plain", "98", 10s}});  // a refusal, in its own time
  loop.Post({WMUserConnected});
  loop.ProcessPosted();
  ASSERT_TRUE(server.WaitForRequests(1));

  loop.Advance(1500ms);
  EXPECT_EQ(recorded.Of<AnimationTick>().size(), 3u);
  EXPECT_EQ(recorded.Of<ConnectionChanged>().size(), 1u);
  EXPECT_TRUE(recorded.Of<Question>().empty()) << "the sign-in was answered before the timers ran";
}

}  // namespace
}  // namespace vh::app
