#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vh::platform {

// One posted message: an id from the controller's message enum and two free parameters.
struct Message {
  int id;
  std::int64_t wparam = 0;
  std::int64_t lparam = 0;
};

// Tag that makes an EventLoop run on a clock that only moves when the test calls Advance.
struct ManualClock {};

// The main thread's loop: posted messages in FIFO order and numbered periodic timers, all
// delivered on the loop thread. Post, StartTimer, KillTimer and Quit may be called from any
// thread; the handlers are set before the loop runs (or from the loop thread).
//
// Timers behave like window timers: the first tick comes one interval after the start,
// restarting an active id starts its interval anew, and a tick that is overdue fires once
// (missed ticks are not caught up). Posted messages go before due timers.
class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  EventLoop();
  explicit EventLoop(ManualClock);
  static EventLoop ForTests() { return EventLoop(ManualClock{}); }

  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  void SetMessageHandler(std::function<void(const Message&)> handler);
  void SetTimerHandler(std::function<void(int timer_id)> handler);
  // Called from the posting thread whenever new work may be due earlier than before; a loop
  // that drives this one from outside (the GUI's) uses it to schedule ProcessDue.
  void SetWakeHandler(std::function<void()> handler);

  void Post(Message message);
  // An interval below 1 ms counts as 1 ms, so a timer can never spin.
  void StartTimer(int id, std::chrono::milliseconds interval);
  void KillTimer(int id);
  bool TimerActive(int id) const;

  // Makes Run return `code` as soon as no posted message is waiting, as a quit message
  // would; no timer fires after it. A Quit before Run ends the next Run the same way.
  void Quit(int code);
  // Blocks the calling thread (which becomes the loop thread) until Quit.
  int Run();
  bool IsLoopThread() const;

  // For a driving loop: delivers the messages queued now and the timers due now, and tells
  // how long until the next timer falls due (nothing when no timer is active).
  std::optional<Clock::duration> ProcessDue();

  // Deterministic stepping (manual clock). ProcessPosted delivers every message queued at the
  // time of the call and returns how many. Advance moves the clock forward, firing each due
  // timer in time order as often as it falls due, and delivers messages posted in between.
  std::size_t ProcessPosted();
  void Advance(std::chrono::milliseconds step);

 private:
  struct Timer {
    Clock::duration interval;
    Clock::time_point due;
    std::uint64_t order;  // breaks ties between timers due at the same moment
  };
  using Timers = std::map<int, Timer>;

  Clock::time_point NowLocked() const;
  Timers::iterator EarliestLocked();
  // Reschedules the earliest timer if it is due at `limit` or before; returns its id.
  std::optional<int> TakeDueTimerLocked(Clock::time_point limit);
  void Wake();

  const bool manual_clock_;
  Clock::time_point manual_now_{};
  std::atomic<std::thread::id> loop_thread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Message> queue_;
  Timers timers_;
  std::uint64_t next_order_ = 0;
  bool quit_requested_ = false;
  int quit_code_ = 0;

  std::function<void(const Message&)> on_message_;
  std::function<void(int)> on_timer_;
  std::function<void()> on_wake_;
};

}  // namespace vh::platform
