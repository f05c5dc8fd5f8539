#include "platform/stoppable_thread.h"

namespace vh::platform {

bool SleepFor(std::stop_token stop, std::chrono::milliseconds duration) {
  std::mutex mutex;
  std::condition_variable_any stopped;
  std::unique_lock lock(mutex);
  // The stop token wakes the wait itself; nothing else ever notifies this variable.
  stopped.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

ThreadGroup::~ThreadGroup() {
  RequestStopAll();
  JoinAll();
}

void ThreadGroup::Start(std::function<void(std::stop_token)> body) {
  std::lock_guard lock(mutex_);
  ReapLocked();
  Member& member = members_.emplace_back();
  ++running_;
  // The new thread first waits for this lock, so it is stored before it can be marked
  // finished, and a thread started while stopping sees its stop from its first instruction.
  member.thread = std::jthread([this, &member, body = std::move(body)](std::stop_token stop) {
    { std::lock_guard start_lock(mutex_); }
    body(stop);
    std::lock_guard done_lock(mutex_);
    member.finished = true;
    --running_;
    finished_changed_.notify_all();
  });
  if (stopping_) member.thread.request_stop();
}

void ThreadGroup::RequestStopAll() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (Member& member : members_) member.thread.request_stop();
}

void ThreadGroup::JoinAll() {
  for (;;) {
    std::list<Member> taken;
    {
      std::lock_guard lock(mutex_);
      if (members_.empty()) return;
      taken.splice(taken.end(), members_);
    }
    // Joined outside the lock: a member may be starting another thread right now.
    for (Member& member : taken) member.thread.join();
  }
}

void ThreadGroup::WaitIdle() {
  std::unique_lock lock(mutex_);
  finished_changed_.wait(lock, [this] { return running_ == 0; });
}

std::size_t ThreadGroup::Count() {
  std::lock_guard lock(mutex_);
  ReapLocked();
  return members_.size();
}

void ThreadGroup::ReapLocked() {
  // A finished member has left its body and only returns from the thread function, so
  // joining it here is immediate and needs no lock of ours.
  members_.remove_if([](Member& member) {
    if (!member.finished) return false;
    member.thread.join();
    return true;
  });
}

}  // namespace vh::platform
