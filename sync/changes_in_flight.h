#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vh::sync {

// The service times of the changes told to this computer that workers are applying right now
// (taken off their lists, not yet on disk), with the folders each touches.
class ChangesInFlight {
  using Times = std::multimap<std::string, std::vector<std::string>>;

 public:
  class Claim {
   public:
    Claim(ChangesInFlight& owner, std::string time, std::vector<std::string> folder_ids)
        : owner_(owner), it_(owner.Add(std::move(time), std::move(folder_ids))) {}
    ~Claim() { owner_.Remove(it_); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

   private:
    ChangesInFlight& owner_;
    Times::iterator it_;
  };

  // The earliest time of a change touching a folder `touches` picks; empty when none is in flight.
  std::string Earliest(const std::function<bool(const std::string& folder_id)>& touches) const {
    std::lock_guard lock(mutex_);
    for (const auto& [time, folders] : times_)
      for (const std::string& folder : folders)
        if (touches(folder)) return time;
    return {};
  }

 private:
  Times::iterator Add(std::string time, std::vector<std::string> folder_ids) {
    std::lock_guard lock(mutex_);
    return times_.emplace(std::move(time), std::move(folder_ids));
  }
  void Remove(Times::iterator it) {
    std::lock_guard lock(mutex_);
    times_.erase(it);
  }

  mutable std::mutex mutex_;
  Times times_;
};

}  // namespace vh::sync
