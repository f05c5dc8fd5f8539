#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace vh::platform {

// Counting semaphore with a maximum, as a worker kind's slots: a release that would take the
// count past the maximum changes nothing and fails, so extra releases have no effect.
class BoundedSemaphore {
 public:
  // Throws std::invalid_argument unless 0 <= initial <= maximum and maximum > 0.
  BoundedSemaphore(int initial, int maximum);
  BoundedSemaphore(const BoundedSemaphore&) = delete;
  BoundedSemaphore& operator=(const BoundedSemaphore&) = delete;

  // Waits for a unit; false when the stop was requested first (no unit is taken then).
  bool Acquire(std::stop_token stop);
  bool TryAcquire();
  // Adds n units; false (and no change) when n < 1 or the count would pass the maximum.
  bool Release(int n = 1);
  int Count() const;
  int Maximum() const { return maximum_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any available_;
  int count_;
  const int maximum_;
};

}  // namespace vh::platform
