#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace vh::platform {

// Sleeps for `duration` unless a stop is requested first. Returns false when stopped (at once
// if the stop was already requested), true when the full time passed.
bool SleepFor(std::stop_token stop, std::chrono::milliseconds duration);

// Owns the background threads the controller starts, so that shut-down can stop and join all
// of them before it frees what they use. Threads that end by themselves are reaped when the
// next one starts, so the group holds only threads that may still be running.
class ThreadGroup {
 public:
  ThreadGroup() = default;
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  ~ThreadGroup();  // requests a stop and joins

  // Runs body(stop_token) on a new thread. After RequestStopAll the new thread starts with
  // its stop already requested.
  void Start(std::function<void(std::stop_token)> body);

  void RequestStopAll();
  // Joins every thread, including any a member starts meanwhile. Not for a member thread.
  void JoinAll();
  // Waits until every thread started so far has returned from its body, without stopping
  // any. Not for a member thread.
  void WaitIdle();
  // Threads held: reaps the finished ones first.
  std::size_t Count();

 private:
  struct Member {
    std::jthread thread;
    bool finished = false;
  };

  void ReapLocked();

  std::mutex mutex_;
  std::condition_variable finished_changed_;
  std::list<Member> members_;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace vh::platform
