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
  std::time_t open_from = now_();
  if (!writing_.empty()) open_from = std::min(open_from, *writing_.begin());
  const std::time_t complete = open_from - 1;
  next_stamp_ = std::max(next_stamp_, complete + 1);
  return ServiceTimeText(complete);
}

void ChangeClock::End(std::time_t time) {
  std::lock_guard lock(mutex_);
  if (auto found = writing_.find(time); found != writing_.end()) writing_.erase(found);
}

}  // namespace vh::service
