#pragma once

#include <mutex>
#include <set>
#include <string>

namespace vh::sync {

// The service times of the changes told to this computer that workers are applying right now
// (taken off their lists, not yet on disk).
class ChangesInFlight {
 public:
  class Claim {
   public:
    Claim(ChangesInFlight& owner, std::string time) : owner_(owner), it_(owner.Add(std::move(time))) {}
    ~Claim() { owner_.Remove(it_); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

   private:
    ChangesInFlight& owner_;
    std::multiset<std::string>::iterator it_;
  };

  // The earliest time, empty when nothing is in flight.
  std::string Earliest() const {
    std::lock_guard lock(mutex_);
    return times_.empty() ? std::string() : *times_.begin();
  }

 private:
  std::multiset<std::string>::iterator Add(std::string time) {
    std::lock_guard lock(mutex_);
    return times_.insert(std::move(time));
  }
  void Remove(std::multiset<std::string>::iterator it) {
    std::lock_guard lock(mutex_);
    times_.erase(it);
  }

  mutable std::mutex mutex_;
  std::multiset<std::string> times_;
};

}  // namespace vh::sync
