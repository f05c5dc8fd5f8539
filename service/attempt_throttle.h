#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vh::service {

// How sign-in and registration attempts are slowed after failures.
struct ThrottleSettings {
  int account_failures = 5;   // failures for one account name before its attempts wait
  int address_failures = 20;  // failures from one address before its attempts wait
  std::chrono::milliseconds first_delay{1000};  // doubled with every further failure
  std::chrono::milliseconds delay_limit{30000};  // well below the client's 60 s wait for a reply
};

// Slows the guessing of passwords (and of taken names) without refusing anyone: once an account
// name or a client address has failed often enough, each further attempt for it waits until a
// delay has passed since the one before, the delay doubling with every failure up to a limit.
// Attempts wait on the worker thread that serves them, and never while holding anything another
// request needs; at most kMaxWaiting wait at once, so that the other workers stay free. Counts are
// kept in memory and forgotten kForgetAfter the last failure.
class AttemptThrottle {
 public:
  static constexpr int kMaxWaiting = 8;
  static constexpr std::chrono::minutes kForgetAfter{15};
  static constexpr std::size_t kMaxKept = 100000;  // beyond it the longest quiet count goes

  explicit AttemptThrottle(ThrottleSettings settings) : settings_(settings) {}

  enum class Turn {
    Go,       // check the attempt now
    Busy,     // too many attempts wait already: answer without checking
    Stopped,  // the service is stopping
  };
  // Waits until an attempt for `account` from `address` may be checked, and keeps the next one of
  // either waiting a delay after it.
  Turn Wait(std::string_view address, std::string_view account);
  void Failed(std::string_view address, std::string_view account);
  // The account's count starts again; the address keeps its own.
  void Succeeded(std::string_view account);
  // Ends every wait at once, and those to come.
  void Stop();
  int Waiting();  // attempts waiting now

 private:
  using Clock = std::chrono::steady_clock;
  struct Count {
    int failures = 0;
    Clock::time_point last_failure;
    Clock::time_point next_turn;  // no attempt is checked before this
  };

  int ThresholdOf(const std::string& key) const;
  std::chrono::milliseconds DelayAfter(const std::string& key, int failures) const;
  void Forget(const std::string& key);
  void ForgetQuiet(Clock::time_point now);

  const ThrottleSettings settings_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  int waiting_ = 0;
  std::unordered_map<std::string, Count> counts_;  // "a:" address or "n:" account name
  std::multimap<Clock::time_point, std::string> by_last_failure_;
};

}  // namespace vh::service
