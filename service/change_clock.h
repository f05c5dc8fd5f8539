#pragma once

#include <ctime>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace vh::service {

// The times changes are stamped with, and the time a change report may name as the one up to
// which it is complete. Times have one-second resolution. A change is stamped inside its write
// transaction but seen by readers only once committed, so:
// - a report names the second before the earliest stamp still being written, or the present
//   second when none is: the next report (from that time on, inclusive) brings what was still on
//   its way;
// - a change stamped after a report is stamped later than the time the report named, so it may
//   lie up to a second ahead of the clock.
// A computer that has applied a report has then seen exactly the changes stamped up to its time,
// which is what a folder deletion's "seen" relies on.
// Safe to use from any thread.
class ChangeClock {
 public:
  using Now = std::function<std::time_t()>;

  class Stamp {
   public:
    Stamp(ChangeClock* clock, std::time_t time) : clock_(clock), time_(time) {}
    Stamp(Stamp&& other) noexcept : clock_(other.clock_), time_(other.time_) { other.clock_ = nullptr; }
    Stamp(const Stamp&) = delete;
    Stamp& operator=(const Stamp&) = delete;
    Stamp& operator=(Stamp&&) = delete;
    // Ends the change's writing: destroyed after its transaction commits or rolls back.
    ~Stamp() {
      if (clock_ != nullptr) clock_->End(time_);
    }
    std::string Time() const;  // service time text

   private:
    ChangeClock* clock_;
    std::time_t time_;
  };

  ChangeClock();  // the system clock
  explicit ChangeClock(Now now);

  // The time to stamp a change with, counted as being written until the stamp is destroyed.
  [[nodiscard]] Stamp Begin();
  // The time a change report names (service time text); see above.
  std::string CompleteUpTo();

 private:
  void End(std::time_t time);

  Now now_;
  std::mutex mutex_;
  std::multiset<std::time_t> writing_;
  std::time_t next_stamp_ = 0;  // no stamp is earlier: later than every time a report named
};

}  // namespace vh::service
