/*
 * Keeps a count between zero and a fixed maximum under one mutex; Acquire sleeps until the count
 * is positive or a stop is requested, and Release wakes the waiters only after unlocking.
 */
#include "platform/bounded_semaphore.h"

#include <stdexcept>

namespace vh::platform {

BoundedSemaphore::BoundedSemaphore(int initial, int maximum) : count_(initial), maximum_(maximum) {
  if (maximum < 1 || initial < 0 || initial > maximum) {
    throw std::invalid_argument("semaphore count out of range");
  }
}

bool BoundedSemaphore::Acquire(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  if (!available_.wait(lock, stop, [this] { return count_ > 0; })) return false;
  --count_;
  return true;
}

bool BoundedSemaphore::TryAcquire() {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return false;
  --count_;
  return true;
}

bool BoundedSemaphore::Release(int n) {
  {
    std::lock_guard lock(mutex_);
    // The check is against the room left: with maximum 4 and count 3, only n == 1 succeeds, and n
    // == 2 returns false with nothing changed.
    if (n < 1 || n > maximum_ - count_) return false;
    count_ += n;
  }
  if (n == 1) {
    available_.notify_one();
  } else {
    available_.notify_all();
  }
  return true;
}

int BoundedSemaphore::Count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace vh::platform
