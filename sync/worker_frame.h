#pragma once

#include <atomic>

#include "platform/bounded_semaphore.h"
#include "sync/task_engine.h"

namespace vh::sync {

// Which running-worker counters a worker keeps up while it runs.
enum class WorkerCounting {
  kNone,      // counts nothing (the comparison workers): only gives its slot back
  kTask,      // nTastCount
  kUpload,    // nTastCount and nUpdateTastCount
  kDownload,  // nTastCount and nDownloadTastCount
};

// The frame every worker runs in. Construction counts the worker as running; destruction, on
// every way out (exceptions included), uncounts it, raises the completion counter named by
// CountCompletion, and gives one slot back to the worker's semaphore, last of all so that the
// next worker of the kind starts only after this one's bookkeeping is done.
class WorkerFrame {
 public:
  WorkerFrame(TaskEngine& engine, platform::BoundedSemaphore& slots, WorkerCounting counting);
  WorkerFrame(const WorkerFrame&) = delete;
  WorkerFrame& operator=(const WorkerFrame&) = delete;
  ~WorkerFrame();

  // The completion counter to raise by one when the frame ends (replaces an earlier choice).
  void CountCompletion(std::atomic<int>& counter) { completion_ = &counter; }

 private:
  void Adjust(int delta);

  TaskEngine& engine_;
  platform::BoundedSemaphore& slots_;
  const WorkerCounting counting_;
  std::atomic<int>* completion_ = nullptr;
};

}  // namespace vh::sync
