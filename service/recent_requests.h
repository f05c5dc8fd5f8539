#pragma once

#include <cstddef>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vh::service {

// The signed requests accepted lately, so that a request captured on the way can not be sent
// again while its date is still accepted. Kept in memory: a restart forgets them.
class RecentRequests {
 public:
  // At most this many are kept; beyond it the one whose date expires first is forgotten.
  static constexpr std::size_t kMaxKept = 200000;

  explicit RecentRequests(std::time_t date_window) : date_window_(date_window) {}

  // A client may send the very same bytes again within the second its date names (a repeat
  // made at once, two equal reads): such a repeat is no replay.
  static constexpr std::time_t kSameMomentSeconds = 1;

  // False for an exact repeat of `request` (every byte that was sent) offered more than
  // kSameMomentSeconds after its first sighting, while `date` is within the window of `now`.
  bool Admit(std::string_view request, std::time_t date, std::time_t now);

 private:
  void ForgetExpired(std::time_t now);

  const std::time_t date_window_;
  std::mutex mutex_;
  struct Sighting {
    std::time_t first = 0;    // when it was first accepted
    std::time_t expires = 0;  // the last second its date is accepted
  };
  std::unordered_map<std::string, Sighting> sightings_;  // by SHA-256 of the request
  std::multimap<std::time_t, std::string> by_expiry_;    // the same keys, by `expires`
};

}  // namespace vh::service
