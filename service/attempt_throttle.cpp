/*
 * Counts failed attempts per client address and per account name in one map, told apart by key
 * prefix. A second index, ordered by last-failure time, drops quiet counts and, when the map is
 * full, the quietest one. Wait checks both counts before an attempt is checked and may sleep on
 * the condition variable. Failed raises both counts and pushes their next turn later, and
 * Succeeded clears only the name's count. One mutex guards all of this state.
 */
#include "service/attempt_throttle.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace vh::service {
namespace {

std::string AddressKey(std::string_view address) { return "a:" + std::string(address); }

// Names are unique without regard to case: "Ann@" and "ann@" are guesses at the same account.
std::string NameKey(std::string_view account) {
  std::string key = "n:";
  for (char c : account) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

int AttemptThrottle::ThresholdOf(const std::string& key) const {
  // ThresholdOf picks the threshold by the key's first letter: "a:" keys get the address
  // threshold, and "n:" keys from NameKey get the account threshold.
  return key[0] == 'a' ? settings_.address_failures : settings_.account_failures;
}

std::chrono::milliseconds AttemptThrottle::DelayAfter(const std::string& key, int failures) const {
  std::chrono::milliseconds delay = settings_.first_delay;
  // With threshold 5, a first delay of 1000 ms and a limit of 30000 ms: 5 failures give 1000, 6
  // give 2000, and 10 give 32000, capped to 30000. The loop stops at the limit, so large counts
  // cannot overflow it.
  for (int i = ThresholdOf(key); i < failures && delay < settings_.delay_limit; ++i) delay *= 2;
  return std::min(delay, settings_.delay_limit);
}

AttemptThrottle::Turn AttemptThrottle::Wait(std::string_view address, std::string_view account) {
  std::unique_lock lock(mutex_);
  if (stopping_) return Turn::Stopped;
  const Clock::time_point now = Clock::now();
  // Expired counts are dropped first, so a quiet key is not held back.
  ForgetQuiet(now);
  const std::array<std::string, 2> keys{AddressKey(address), NameKey(account)};
  std::vector<std::pair<const std::string*, Count*>> holding;  // the counts holding it back
  Clock::time_point turn = now;
  for (const std::string& key : keys) {
    auto found = counts_.find(key);
    if (found == counts_.end() || found->second.failures < ThresholdOf(key)) continue;
    holding.emplace_back(&key, &found->second);
    turn = std::max(turn, found->second.next_turn);
  }
  // Busy is answered only to an attempt that would have to wait; one whose turn has come goes
  // ahead even with kMaxWaiting asleep.
  if (turn > now && waiting_ >= kMaxWaiting) return Turn::Busy;
  // An attempt sent beside this one waits a delay more: parallel guesses are no faster.
  for (auto [key, count] : holding) count->next_turn = turn + DelayAfter(*key, count->failures);
  if (turn <= now) return Turn::Go;
  ++waiting_;
  // Waits until `turn` or until Stop. The lock is released meanwhile, so Failed and other Waits
  // proceed.
  const bool stopped = stopped_.wait_until(lock, turn, [this] { return stopping_; });
  --waiting_;
  return stopped ? Turn::Stopped : Turn::Go;
}

void AttemptThrottle::Failed(std::string_view address, std::string_view account) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  for (const std::string& key : {AddressKey(address), NameKey(account)}) {
    auto found = counts_.find(key);
    Count count;
    if (found != counts_.end()) {
      // The count is taken out and inserted again, so its time-index entry moves to the new
      // failure time.
      count = found->second;
      Forget(key);
    } else if (counts_.size() >= kMaxKept) {
      // The key is copied first because Forget erases the entry it refers to.
      Forget(std::string(by_last_failure_.begin()->second));
    }
    count.failures += 1;
    count.last_failure = now;
    // next_turn only ever moves later. Below the threshold it stays as it was.
    if (count.failures >= ThresholdOf(key))
      count.next_turn = std::max(count.next_turn, now + DelayAfter(key, count.failures));
    counts_.emplace(key, count);
    by_last_failure_.emplace(now, key);
  }
}

void AttemptThrottle::Succeeded(std::string_view account) {
  std::lock_guard lock(mutex_);
  // The address keeps its count, so one success does not clear guesses made from that address.
  Forget(NameKey(account));
}

void AttemptThrottle::Stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  stopped_.notify_all();
}

int AttemptThrottle::Waiting() {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void AttemptThrottle::Forget(const std::string& key) {
  auto found = counts_.find(key);
  if (found == counts_.end()) return;
  // Failed gives the address and name keys the same time, so the matching range is searched for
  // this key.
  auto [first, last] = by_last_failure_.equal_range(found->second.last_failure);
  for (auto it = first; it != last; ++it) {
    if (it->second == key) {
      by_last_failure_.erase(it);
      break;
    }
  }
  counts_.erase(found);
}

void AttemptThrottle::ForgetQuiet(Clock::time_point now) {
  // Oldest first; the loop stops at the first count that failed within kForgetAfter.
  while (!by_last_failure_.empty() && by_last_failure_.begin()->first + kForgetAfter < now)
    Forget(std::string(by_last_failure_.begin()->second));
}

}  // namespace vh::service
