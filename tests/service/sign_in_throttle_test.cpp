// Repeated failed sign-ins and registrations are answered as always, only later. Times are
// asserted only as lower bounds: an attempt held back is never answered before its delay.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/account_requests.h"

namespace vh::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kDelay{400};
constexpr milliseconds kLimit{800};

// A service that slows an account after 3 failures and an address after 6.
ServiceProcess SlowingService(milliseconds delay = kDelay, milliseconds limit = kLimit) {
  return ServiceProcess({"--sign-in-failures", "3", "--address-failures", "6", "--failure-delay-ms",
                         std::to_string(delay.count()), "--failure-delay-limit-ms",
                         std::to_string(limit.count())});
}

std::string Answer(const HttpsReply& reply) { return reply.Lines().empty() ? "" : reply.Lines()[0]; }

HttpsReply WrongSignIn(const ServiceProcess& service, const std::string& username) {
  SignInForm form;
  form.username = username;
  form.password = "guess";
  return SignIn(service, form);
}

// When each of a run of attempts started and ended.
struct Timed {
  Clock::time_point start, end;
  std::string answer;
};
Timed Time(const std::function<HttpsReply()>& attempt) {
  Timed t;
  t.start = Clock::now();
  t.answer = Answer(attempt());
  t.end = Clock::now();
  return t;
}

TEST(SignInThrottle, FailuresPastTheLimitAreStillAnswered98ButEachAfterAGrowingDelay) {
  ServiceProcess service = SlowingService();
  ASSERT_EQ(Answer(Register(service, RegistrationForm{})), "1");
  std::vector<Timed> failures;
  for (int i = 0; i < 5; ++i)
    failures.push_back(Time([&] { return WrongSignIn(service, "ann@example.com"); }));
  for (const Timed& failure : failures) EXPECT_EQ(failure.answer, "98");
  // The third failure started the delays: the fourth attempt waited for one delay after it, the
  // fifth for twice that after the fourth (a doubled delay, here the limit).
  EXPECT_GE(failures[3].end - failures[2].start, kDelay);
  EXPECT_GE(failures[4].end - failures[3].start, kLimit);

  // The right password still signs in, once the delay has passed.
  const Timed right = Time([&] { return SignIn(service, SignInForm{}); });
  EXPECT_EQ(right.answer, "1");
  EXPECT_GE(right.end - failures[4].start, kLimit);
}

TEST(SignInThrottle, AttemptsSentTogetherAreCheckedOneDelayApart) {
  ServiceProcess service = SlowingService(kDelay, kDelay);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Answer(WrongSignIn(service, "ann@example.com")), "98");
  // Before the third failure, which starts the delays.
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(Answer(WrongSignIn(service, "ann@example.com")), "98");
  std::vector<Timed> together(3);
  std::vector<std::thread> threads;
  for (Timed& t : together)
    threads.emplace_back([&] { t = Time([&] { return WrongSignIn(service, "ann@example.com"); }); });
  for (auto& thread : threads) thread.join();
  Clock::time_point last = start;
  for (const Timed& t : together) {
    EXPECT_EQ(t.answer, "98");
    last = std::max(last, t.end);
  }
  EXPECT_GE(last - start, 3 * kDelay);
}

TEST(SignInThrottle, GuessesAtManyNamesFromOneAddressAndAtTakenNamesAreSlowedToo) {
  struct Case {
    const char* what;
    std::function<HttpsReply(const ServiceProcess&, int)> attempt;
    const char* answer;
  };
  const Case cases[] = {
      {"sign-ins as unknown names",
       [](const ServiceProcess& s, int i) { return WrongSignIn(s, "nobody" + std::to_string(i) + "@example.com"); },
       "98"},
      {"registrations of a taken name",
       [](const ServiceProcess& s, int) { return Register(s, RegistrationForm{}); }, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceProcess service = SlowingService();
    ASSERT_EQ(Answer(Register(service, RegistrationForm{})), "1");
    std::vector<Timed> attempts;
    for (int i = 0; i < 7; ++i) attempts.push_back(Time([&] { return c.attempt(service, i); }));
    for (const Timed& t : attempts) EXPECT_EQ(t.answer, c.answer);
    // Names differ, so only the address's six failures hold the seventh attempt back; a taken
    // name reaches its own limit after three.
    EXPECT_GE(attempts[6].end - attempts[5].start, kDelay);
  }
}

TEST(SignInThrottle, OtherRequestsAreServedWhileAnAttemptIsHeldBack) {
  constexpr milliseconds kLong{5000};
  ServiceProcess service = SlowingService(kLong, kLong);
  ASSERT_EQ(Answer(Register(service, RegistrationForm{})), "1");
  RegistrationForm bob;
  bob.username = "bob@example.com";
  ASSERT_EQ(Answer(Register(service, bob)), "1");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Answer(WrongSignIn(service, "ann@example.com")), "98");

  std::atomic<bool> held_answered{false};
  std::thread held([&] {
    EXPECT_EQ(Answer(WrongSignIn(service, "ann@example.com")), "98");
    held_answered = true;
  });
  SignInForm bob_signs_in;
  bob_signs_in.username = bob.username;
  EXPECT_EQ(Answer(SignIn(service, bob_signs_in)), "1");
  EXPECT_EQ(HttpsRequest(service.Url() + "/interface/win/testconnect_d.php", service.CertPath(), nullptr).body,
            "1");
  EXPECT_FALSE(held_answered);
  held.join();
}

}  // namespace
}  // namespace vh::test
