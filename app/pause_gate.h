#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "platform/bounded_semaphore.h"
#include "sync/task_engine.h"

namespace vh::app {

// Pauses the engine by holding the worker slots of every kind: each dispatcher takes a slot
// before it starts a worker, so while the gate holds them all no transfer or change starts.
// What runs when the pause begins finishes and its slot goes to the gate. Thread-safe.
class PauseGate {
 public:
  explicit PauseGate(sync::TaskEngine& engine) : engine_(engine) {}
  ~PauseGate() { Stop(); }
  PauseGate(const PauseGate&) = delete;
  PauseGate& operator=(const PauseGate&) = delete;

  // False when paused already.
  bool Pause();
  // Gives every slot taken back; false when not paused.
  bool Resume();
  bool Paused() const;
  // Every slot is held: nothing new can start until Resume.
  bool Settled() const;
  // Ends the waits for slots without giving anything back (shut-down).
  void Stop();

 private:
  struct Kind {
    platform::BoundedSemaphore* slots;
    int limit;
    int held = 0;  // guarded by mutex_
  };
  void Hold(Kind& kind, std::stop_token stop);
  void JoinLocked(std::unique_lock<std::mutex>& lock);

  sync::TaskEngine& engine_;
  std::mutex changing_;  // one Pause, Resume or Stop at a time
  mutable std::mutex mutex_;
  bool paused_ = false;
  std::vector<Kind> kinds_;
  std::vector<std::jthread> holders_;  // one per kind while it waits for its slots
};

}  // namespace vh::app
