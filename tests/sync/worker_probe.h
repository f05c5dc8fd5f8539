/*
 * Test double for the sync workers. Worker and All build worker functions for every task kind.
 * Each worker opens a FinishedMark, then a WorkerFrame, then calls Hold. Hold records the task
 * name, tracks how many workers are running and the peak, and blocks until Allow grants a permit
 * or the stop token fires. The test thread observes this through WaitStarted, WaitFinished,
 * Running, MaxRunning and Started. A single mutex guards all state, and changed_ is notified on
 * every change. Waits give up after kPatience.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/bounded_semaphore.h"
#include "sync/dispatcher.h"
#include "sync/engine_start.h"
#include "sync/worker_frame.h"

namespace vh::sync::testing {

// Upper bound for each WaitFor. On timeout the wait returns false, so the test fails instead of
// hanging.
inline constexpr std::chrono::seconds kPatience{30};

// Stands in for the real workers: each runs in the worker frame, records its task's name,
// then holds until the test lets it finish (or shut-down), so concurrency can be observed.
class WorkerProbe {
 public:
  // Lets `n` more workers finish (current or future ones).
  void Allow(int n) {
    {
      std::lock_guard lock(mutex_);
      permits_ += n;
    }
    // Waiters are notified after the lock is released, so they can take it at once.
    changed_.notify_all();
  }
  // 1 << 20 is 1048576 permits, far more than any test starts workers.
  void AllowAll() { Allow(1 << 20); }
  // From now on every worker throws, inside its frame, once let through.
  void ThrowOnFinish() {
    std::lock_guard lock(mutex_);
    throw_ = true;
  }

  bool WaitStarted(int n) {
    // started_ keeps every name, so this counts workers that have ever started, including those
    // already finished.
    return WaitFor([&] { return started_.size() >= std::size_t(n); });
  }
  bool WaitFinished(int n) {
    return WaitFor([&] { return finished_ >= n; });
  }

  int Running() {
    std::lock_guard lock(mutex_);
    return running_;
  }
  int MaxRunning() {
    std::lock_guard lock(mutex_);
    return max_running_;
  }
  std::vector<std::string> Started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

  // A worker in the frame of `slots` and `counting`; `name` names the task in Started().
  template <typename Record>
  WorkerFn<Record> Worker(TaskEngine& engine, platform::BoundedSemaphore& slots,
                          WorkerCounting counting, std::function<std::string(const Record&)> name) {
    // engine and slots are captured by reference and must outlive every worker. name is copied
    // into the closure.
    return [this, &engine, &slots, counting, name](Record task, std::stop_token stop) {
      // Because finished_ is raised only after the frame has uncounted and released its slot,
      // WaitFinished sees complete bookkeeping, even when Hold throws.
      FinishedMark finished(*this);  // destroyed after the frame
      WorkerFrame frame(engine, slots, counting);
      Hold(name(task), stop);
    };
  }

  // Probe workers for every kind, each in its kind's frame.
  Workers All(TaskEngine& e) {
    // Uploads count as kUpload and downloads as kDownload. Simple synchronize and check-both
    // workers count nothing. Every other kind counts as kTask. Each kind uses its own engine
    // semaphore.
    Workers w;
    w.UploadFile = Worker<TUploadFileInfo>(e, e.UploadFileSemaphore, WorkerCounting::kUpload,
                                           [](const auto& t) { return "upload " + t.FileName; });
    w.CreateFolder =
        Worker<TCreateFolderInfo>(e, e.CreateFolderSemaphore, WorkerCounting::kTask,
                                  [](const auto& t) { return "mkdir " + t.FolderName; });
    w.DownloadFile =
        Worker<TDownloadFileInfo>(e, e.DownloadFileSemaphore, WorkerCounting::kDownload,
                                  [](const auto& t) { return "download " + t.FileName; });
    w.DeleteFolder =
        Worker<TDeleteFolderInfo>(e, e.DeleteFolderSemaphore, WorkerCounting::kTask,
                                  [](const auto& t) { return "rmdir " + t.FolderName; });
    w.DeleteFile = Worker<TDeleteFileInfo>(e, e.DeleteFileSemaphore, WorkerCounting::kTask,
                                           [](const auto& t) { return "rm " + t.FileName; });
    w.RenameFolder =
        Worker<TRenameFolderInfo>(e, e.RenameFolderSemaphore, WorkerCounting::kTask,
                                  [](const auto& t) { return "mvdir " + t.OldFolderName; });
    w.RenameFile = Worker<TRenameFileInfo>(e, e.RenameFileSemaphore, WorkerCounting::kTask,
                                           [](const auto& t) { return "mv " + t.OldFileName; });
    w.SimpleFileSynchronize = Worker<TSimpleFileSynchronizeInfo>(
        e, e.SimpleFileSynchronizeSemaphore, WorkerCounting::kNone,
        [](const auto& t) { return "simple " + t.FileName; });
    w.CheckBothFile = Worker<TCheckBothFileInfo>(
        e, e.CheckBothFileSemaphore, WorkerCounting::kNone,
        [](const auto& t) { return "check " + t.FileName; });
    w.ReportFile =
        Worker<TReportFileInfo>(e, e.ReportFileSemaphore, WorkerCounting::kTask,
                                [](const auto& t) { return "report file " + t.FileName; });
    w.ReportFolder =
        Worker<TReportFolderInfo>(e, e.ReportFolderSemaphore, WorkerCounting::kTask,
                                  [](const auto& t) { return "report folder " + t.foldername; });
    return w;
  }

 private:
  // Raises finished_ from its destructor, so the count also rises when the worker leaves by an
  // exception.
  struct FinishedMark {
    WorkerProbe& probe;
    explicit FinishedMark(WorkerProbe& p) : probe(p) {}
    ~FinishedMark() {
      {
        std::lock_guard lock(probe.mutex_);
        ++probe.finished_;
      }
      probe.changed_.notify_all();
    }
  };

  void Hold(const std::string& name, std::stop_token stop) {
    bool fail = false;
    {
      std::unique_lock lock(mutex_);
      started_.push_back(name);
      ++running_;
      if (running_ > max_running_) max_running_ = running_;
      // Wakes WaitStarted callers before this worker blocks waiting for a permit.
      changed_.notify_all();
      // The stop_token overload returns the predicate's value. If stop is requested with no permit
      // available, it returns false and no permit is consumed, but the worker still stops counting
      // as running.
      if (changed_.wait(lock, stop, [&] { return permits_ > 0; })) --permits_;
      --running_;
      // throw_ is read under the lock, but the exception is thrown only after the lock is
      // released. Unwinding then runs FinishedMark, which locks mutex_ again.
      fail = throw_;
    }
    if (fail) throw std::runtime_error("worker failed: " + name);
  }

  template <typename Pred>
  bool WaitFor(Pred pred) {
    std::unique_lock lock(mutex_);
    // With a predicate, wait_for returns the predicate's last value, so a timeout with the
    // condition still unmet yields false.
    return changed_.wait_for(lock, kPatience, pred);
  }

  std::mutex mutex_;
  // condition_variable_any is needed for the wait overload that takes a stop_token.
  std::condition_variable_any changed_;
  std::vector<std::string> started_;
  int running_ = 0, max_running_ = 0, finished_ = 0, permits_ = 0;
  bool throw_ = false;
};

}  // namespace vh::sync::testing
