/*
 * Pauses the task engine by taking its worker slots. Pause records each engine semaphore, with the
 * engine's thread count for that kind as its limit, and starts one holder thread per kind. Each
 * holder acquires slots until it holds the limit. Resume joins the holders and releases exactly
 * what each one took. changing_ lets only one Pause, Resume or Stop run at a time, and mutex_
 * guards paused_, kinds_ and every held count that the holders update.
 */
#include "app/pause_gate.h"

namespace vh::app {

bool PauseGate::Pause() {
  std::lock_guard changing(changing_);
  std::unique_lock lock(mutex_);
  if (paused_) return false;
  paused_ = true;
  sync::TaskEngine& e = engine_;
  // The limits are read when the pause starts, so a thread count that changes during the pause is
  // not followed.
  kinds_ = {{&e.UploadFileSemaphore, e.nUploadFileThreadCount},
            {&e.CreateFolderSemaphore, e.nCreateFolderThreadCount},
            {&e.DownloadFileSemaphore, e.nDownloadFileThreadCount},
            {&e.DeleteFolderSemaphore, e.nDeleteFolderThreadCount},
            {&e.DeleteFileSemaphore, e.nDeleteFileThreadCount},
            {&e.RenameFolderSemaphore, e.nRenameFolderThreadCount},
            {&e.RenameFileSemaphore, e.nRenameFileThreadCount},
            {&e.SimpleFileSynchronizeSemaphore, e.nSimpleFileSynchronizeThreadCount},
            {&e.CheckBothFileSemaphore, e.nCheckBothFileThreadCount},
            {&e.ReportFileSemaphore, e.nReportFileThreadCount},
            {&e.ReportFolderSemaphore, e.nReportFolderThreadCount}};
  // One waiter per kind, so that a slot that frees up is held whichever kind it is.
  for (Kind& kind : kinds_) holders_.emplace_back([this, &kind](std::stop_token stop) { Hold(kind, stop); });
  return true;
}

// Acquire can block for a long time, so it runs without mutex_. The count is checked, and later
// raised, under the lock. A false result from Acquire, such as one caused by a stop, ends the
// holder with the slots it has.
void PauseGate::Hold(Kind& kind, std::stop_token stop) {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (kind.held >= kind.limit) return;
    }
    if (!kind.slots->Acquire(stop)) return;
    std::lock_guard lock(mutex_);
    ++kind.held;
  }
}

// Moves the holders out and unlocks before asking them to stop, because each Hold must take mutex_
// before it can return. Joining while holding the lock would wait forever.
void PauseGate::JoinLocked(std::unique_lock<std::mutex>& lock) {
  std::vector<std::jthread> holders = std::move(holders_);
  lock.unlock();
  for (std::jthread& holder : holders) holder.request_stop();
  // Destroying a jthread joins it, so when this line returns no holder still changes held.
  holders.clear();  // joins
  lock.lock();
}

bool PauseGate::Resume() {
  std::lock_guard changing(changing_);
  std::unique_lock lock(mutex_);
  if (!paused_) return false;
  JoinLocked(lock);
  for (Kind& kind : kinds_)
    if (kind.held > 0) kind.slots->Release(kind.held);
  kinds_.clear();
  paused_ = false;
  return true;
}

bool PauseGate::Paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

// True only while paused and every kind holds its full limit. Until then some work may still be
// running.
bool PauseGate::Settled() const {
  std::lock_guard lock(mutex_);
  if (!paused_) return false;
  for (const Kind& kind : kinds_)
    if (kind.held < kind.limit) return false;
  return true;
}

// Ends the waits but keeps paused_, kinds_ and the held slots, so the slots stay taken.
void PauseGate::Stop() {
  std::lock_guard changing(changing_);
  std::unique_lock lock(mutex_);
  JoinLocked(lock);
}

}  // namespace vh::app
