/*
 * Serializes messages and timers onto one thread under a single mutex. Run does this by blocking
 * on a condition variable, an outside loop does it by calling ProcessDue after the wake handler,
 * and tests on the manual clock do it with ProcessPosted and Advance. Each handler runs with the
 * mutex released, so it may post, start or kill timers. Timers are kept by id, and the earliest is
 * found by scanning for due time and then order.
 */
#include "platform/event_loop.h"

#include <algorithm>
#include <utility>

namespace vh::platform {

EventLoop::EventLoop() : manual_clock_(false), loop_thread_(std::this_thread::get_id()) {}

EventLoop::EventLoop(ManualClock) : manual_clock_(true), loop_thread_(std::this_thread::get_id()) {}

void EventLoop::SetMessageHandler(std::function<void(const Message&)> handler) {
  on_message_ = std::move(handler);
}

void EventLoop::SetTimerHandler(std::function<void(int timer_id)> handler) {
  on_timer_ = std::move(handler);
}

void EventLoop::SetWakeHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  on_wake_ = std::move(handler);
}

void EventLoop::Wake() {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    // Notifies while holding the lock and copies the wake handler, so the handler itself is called
    // outside the mutex.
    changed_.notify_all();
    wake = on_wake_;
  }
  if (wake) wake();
}

void EventLoop::Post(Message message) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(message);
  }
  Wake();
}

void EventLoop::StartTimer(int id, std::chrono::milliseconds interval) {
  const Clock::duration period = std::max(interval, std::chrono::milliseconds(1));
  {
    std::lock_guard lock(mutex_);
    // Assigning by id replaces an active timer, so a restart counts its interval from now; the
    // fresh order puts it after timers already due at the same moment.
    timers_[id] = Timer{period, NowLocked() + period, next_order_++};
  }
  Wake();
}

void EventLoop::KillTimer(int id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

bool EventLoop::TimerActive(int id) const {
  std::lock_guard lock(mutex_);
  return timers_.contains(id);
}

void EventLoop::Quit(int code) {
  {
    std::lock_guard lock(mutex_);
    quit_requested_ = true;
    quit_code_ = code;
  }
  Wake();
}

bool EventLoop::IsLoopThread() const { return loop_thread_.load() == std::this_thread::get_id(); }

EventLoop::Clock::time_point EventLoop::NowLocked() const {
  return manual_clock_ ? manual_now_ : Clock::now();
}

EventLoop::Timers::iterator EventLoop::EarliestLocked() {
  return std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
    return a.second.due != b.second.due ? a.second.due < b.second.due
                                        : a.second.order < b.second.order;
  });
}

std::optional<int> EventLoop::TakeDueTimerLocked(Clock::time_point limit) {
  auto earliest = EarliestLocked();
  if (earliest == timers_.end() || earliest->second.due > limit) return std::nullopt;
  Timer& timer = earliest->second;
  // With the manual clock, taking a timer moves the clock to its due time, so handlers run during
  // Advance see the moment of the tick they serve.
  if (manual_clock_) manual_now_ = std::max(manual_now_, timer.due);
  const Clock::time_point now = NowLocked();
  timer.due += timer.interval;
  // Example: with an interval of 100 ms, due 1000 and now 1350, due becomes 1100, which is already
  // past, so it is reset to 1450 and only one tick fires.
  if (timer.due <= now) timer.due = now + timer.interval;  // overdue ticks are not caught up
  timer.order = next_order_++;
  return earliest->first;
}

int EventLoop::Run() {
  loop_thread_ = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      const Message message = queue_.front();
      queue_.pop_front();
      lock.unlock();
      if (on_message_) on_message_(message);
      lock.lock();
      continue;
    }
    // Checked only once the queue is empty, so messages posted before Quit are delivered first.
    if (quit_requested_) {
      quit_requested_ = false;
      return quit_code_;
    }
    // The manual clock only moves under Advance, so timers never fall due inside Run.
    if (!manual_clock_) {
      if (std::optional<int> id = TakeDueTimerLocked(Clock::now())) {
        lock.unlock();
        if (on_timer_) on_timer_(*id);
        lock.lock();
        continue;
      }
    }
    auto earliest = EarliestLocked();
    if (manual_clock_ || earliest == timers_.end()) {
      changed_.wait(lock);
    } else {
      // A Wake from StartTimer interrupts this wait, so a timer that is now earlier is waited for
      // correctly.
      changed_.wait_until(lock, earliest->second.due);
    }
  }
}

std::size_t EventLoop::ProcessPosted() {
  std::size_t pending;
  {
    std::lock_guard lock(mutex_);
    pending = queue_.size();
  }
  std::size_t delivered = 0;
  // Counting only what was queued at entry keeps a handler that posts again from making this loop
  // run forever.
  for (; delivered < pending; ++delivered) {
    std::optional<Message> message;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      message = queue_.front();
      queue_.pop_front();
    }
    if (on_message_) on_message_(*message);
  }
  return delivered;
}

std::optional<EventLoop::Clock::duration> EventLoop::ProcessDue() {
  ProcessPosted();
  std::unique_lock lock(mutex_);
  const Clock::time_point now = NowLocked();
  // A fired timer is rescheduled past `now`, so each fires at most once here.
  while (std::optional<int> id = TakeDueTimerLocked(now)) {
    lock.unlock();
    if (on_timer_) on_timer_(*id);
    ProcessPosted();
    lock.lock();
  }
  auto earliest = EarliestLocked();
  if (earliest == timers_.end()) return std::nullopt;
  return std::max(earliest->second.due - NowLocked(), Clock::duration::zero());
}

void EventLoop::Advance(std::chrono::milliseconds step) {
  Clock::time_point target;
  {
    std::lock_guard lock(mutex_);
    target = manual_now_ + step;
  }
  // Drains messages, including those the handlers post, before any timer fires.
  while (ProcessPosted() > 0) {
  }
  for (;;) {
    std::optional<int> id;
    {
      std::lock_guard lock(mutex_);
      id = TakeDueTimerLocked(target);
    }
    if (!id) break;
    if (on_timer_) on_timer_(*id);
    while (ProcessPosted() > 0) {
    }
  }
  std::lock_guard lock(mutex_);
  // The clock ends at the target even when no timer fell due on the way.
  manual_now_ = std::max(manual_now_, target);
}

}  // namespace vh::platform
