#include "service/change_clock.h"

namespace vh::service {

ChangeClock::ChangeClock(Now now) : now_(std::move(now)) {}

ChangeClock::Stamp ChangeClock::Begin() {
  std::lock_guard lock(mutex_);
  std::string time = now_();
  writing_.insert(time);
  return Stamp(this, std::move(time));
}

std::string ChangeClock::CommittedUpTo() const {
  std::lock_guard lock(mutex_);
  std::string now = now_();
  if (!writing_.empty() && *writing_.begin() < now) return *writing_.begin();
  return now;
}

void ChangeClock::End(const std::string& time) {
  std::lock_guard lock(mutex_);
  if (auto found = writing_.find(time); found != writing_.end()) writing_.erase(found);
}

}  // namespace vh::service
