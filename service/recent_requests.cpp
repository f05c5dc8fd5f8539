/*
 * Admits a signed request unless the SHA-256 digest of its bytes was seen more than
 * kSameMomentSeconds ago. Seen digests live in a hash map, and a multimap orders the same keys by
 * expiry so that ForgetExpired can drop stale ones from its front before each check.
 */
#include "service/recent_requests.h"

#include <openssl/sha.h>

namespace vh::service {

bool RecentRequests::Admit(std::string_view request, std::time_t date, std::time_t now) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(request.data()), request.size(), digest);
  std::string key(reinterpret_cast<const char*>(digest), sizeof digest);

  std::lock_guard lock(mutex_);
  ForgetExpired(now);
  // A repeat within the same moment is admitted but keeps its first sighting.
  if (auto seen = sightings_.find(key); seen != sightings_.end())
    return now - seen->second.first <= kSameMomentSeconds;
  // When the store is full, the entry whose date expires soonest makes room.
  if (sightings_.size() >= kMaxKept) {
    sightings_.erase(by_expiry_.begin()->second);
    by_expiry_.erase(by_expiry_.begin());
  }
  const std::time_t expires = date + date_window_;
  sightings_.emplace(key, Sighting{now, expires});
  by_expiry_.emplace(expires, std::move(key));
  return true;
}

void RecentRequests::ForgetExpired(std::time_t now) {
  while (!by_expiry_.empty() && by_expiry_.begin()->first < now) {
    sightings_.erase(by_expiry_.begin()->second);
    by_expiry_.erase(by_expiry_.begin());
  }
}

}  // namespace vh::service
