#include "service/change_clock.h"

#include <algorithm>

#include "service/time_text.h"

namespace vh::service {

std::string ChangeClock::Stamp::Time() const { return ServiceTimeText(time_); }

ChangeClock::ChangeClock() : ChangeClock([] { return std::time(nullptr); }) {}

ChangeClock::ChangeClock(Now now) : now_(std::move(now)) {}

ChangeClock::Stamp ChangeClock::Begin() {
  std::lock_guard lock(mutex_);
  const std::time_t time = std::max(now_(), next_stamp_);
  writing_.insert(time);
  return Stamp(this, time);
}

std::string ChangeClock::CompleteUpTo() {
  std::lock_guard lock(mutex_);
  // Nothing on its way: the present second, and later changes take the next one. Otherwise the
  // second before the earliest change still being written.
  const std::time_t now = now_();
  const std::time_t complete =
      writing_.empty() || *writing_.begin() > now ? now : *writing_.begin() - 1;
  next_stamp_ = std::max(next_stamp_, complete + 1);
  return ServiceTimeText(complete);
}

void ChangeClock::End(std::time_t time) {
  std::lock_guard lock(mutex_);
  if (auto found = writing_.find(time); found != writing_.end()) writing_.erase(found);
}

}  // namespace vh::service
