#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace vh::service {

// The times changes are stamped with, and how far a change report may vouch for. A change is
// stamped inside its write transaction but seen by readers only once committed; a report read
// in between misses it, and if its reply time passed the stamp, the next report (from that time
// on) would never bring it. So a report's time never passes a stamp still being written.
// Safe to use from any thread.
class ChangeClock {
 public:
  using Now = std::function<std::string()>;  // service time text, whose order is time order

  class Stamp {
   public:
    Stamp(ChangeClock* clock, std::string time) : clock_(clock), time_(std::move(time)) {}
    Stamp(Stamp&& other) noexcept : clock_(other.clock_), time_(std::move(other.time_)) {
      other.clock_ = nullptr;
    }
    Stamp(const Stamp&) = delete;
    Stamp& operator=(const Stamp&) = delete;
    Stamp& operator=(Stamp&&) = delete;
    // Ends the change's writing: destroyed after its transaction commits or rolls back.
    ~Stamp() {
      if (clock_ != nullptr) clock_->End(time_);
    }
    const std::string& Time() const { return time_; }

   private:
    ChangeClock* clock_;
    std::string time_;
  };

  explicit ChangeClock(Now now);

  // The time to stamp a change with, counted as being written until the stamp is destroyed.
  [[nodiscard]] Stamp Begin();
  // The time a change report may carry: now, or the earliest stamp still being written.
  std::string CommittedUpTo() const;

 private:
  void End(const std::string& time);

  Now now_;
  mutable std::mutex mutex_;
  std::multiset<std::string> writing_;
};

}  // namespace vh::service
