#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>

#include "platform/bounded_semaphore.h"
#include "platform/stoppable_thread.h"
#include "base/error_log.h"
#include "sync/task_list.h"
#include "sync/task_records.h"
#include "sync/task_trace.h"

namespace vh::sync {

template <typename Record>
using WorkerFn = std::function<void(Record, std::stop_token)>;

// What a list's dispatcher does between taking a slot and taking the head (ordering, gates).
// Returns false when the stop came first.
using BeforeTake = std::function<bool(std::stop_token)>;

// The pause before a failed slot wait is tried again.
inline constexpr std::chrono::milliseconds kSlotRetryPause{30};

// Logs what escaped a worker, so one failed task does not end the process.
void ReportWorkerFailure(const std::string& kind, std::exception_ptr failure);

// Runs worker(record, stop) on a new thread of `threads`; the record moves into the worker.
template <typename Record>
void StartWorker(platform::ThreadGroup& threads, const WorkerFn<Record>& worker, Record record,
                 const std::string& kind) {
  // The thread body must be copyable; the record may not be, so it travels by pointer.
  auto owned = std::make_shared<Record>(std::move(record));
  if (base::TraceLogEnabled()) base::WriteTraceLog(kind, Describe(*owned));
  threads.Start([worker, owned, kind](std::stop_token stop) {
    try {
      worker(std::move(*owned), stop);
    } catch (...) {
      ReportWorkerFailure(kind, std::current_exception());
    }
  });
}

// A list's dispatcher: for every task, waits for it, takes a slot of the list's semaphore,
// runs `before_take`, takes the head and starts a worker with it. The task stays queued (and
// counted as pending) until a slot is free. Ends when `stop` is requested.
template <typename Record>
void RunDispatcher(TaskList<Record>& list, platform::BoundedSemaphore& slots,
                   platform::ThreadGroup& threads, const WorkerFn<Record>& worker,
                   const std::string& kind, std::stop_token stop,
                   const BeforeTake& before_take = {}) {
  // A wait woken by the stop still reports success when its condition holds as well, so the
  // stop is checked after each one: nothing new is started once shut-down has begun.
  for (;;) {
    if (!list.WaitUntilNotEmpty(stop) || stop.stop_requested()) return;
    if (!slots.Acquire(stop)) {
      if (!platform::SleepFor(stop, kSlotRetryPause)) return;
      continue;
    }
    if (stop.stop_requested() || (before_take && !before_take(stop)) || stop.stop_requested()) {
      slots.Release(1);
      return;
    }
    std::optional<Record> task = list.TryTakeHead();
    if (!task) {  // the list was cleared meanwhile
      slots.Release(1);
      continue;
    }
    StartWorker(threads, worker, std::move(*task), kind);
  }
}

// Upload ordering: ascending current file size, a vanished file first (see UploadOrder).
BeforeTake SmallestUploadFirst(TaskList<TUploadFileInfo>& uploads);

// Report-file gate: a remote file change waits, slot taken, until every pending remote folder
// change has been applied (taken and its worker ended), so the folders it lands in exist first.
BeforeTake AfterReportFolders(TaskList<TReportFolderInfo>& report_folders,
                              platform::BoundedSemaphore& folder_slots, int slots);

}  // namespace vh::sync
