#include "sync/check_both_worker.h"

#include <chrono>
#include <stop_token>
#include <utility>

#include "sync/dispatcher.h"
#include "sync/simple_sync_worker.h"
#include "sync/worker_frame.h"
#include "watch/paths.h"

namespace vh::sync {
namespace {

// Counts the task as compared on every way out once its slot is held.
struct ComparedCount {
  TaskEngine& engine;
  ~ComparedCount() { engine.nCheckFileMD5Count.fetch_sub(1); }
};

// False when the stop came first.
bool TakeCheckBothSlot(WorkerContext& ctx) {
  while (!ctx.engine.CheckBothFileSemaphore.Acquire(ctx.stop)) {
    if (!platform::SleepFor(ctx.stop, kSlotRetryPause)) return false;
  }
  return true;
}

}  // namespace

void CheckBothFileWorker(WorkerContext& ctx, TCheckBothFileInfo task) {
  if (!TakeCheckBothSlot(ctx)) return;
  // Declared first, so the slot goes back last of all.
  const WorkerFrame frame(ctx.engine, ctx.engine.CheckBothFileSemaphore, WorkerCounting::kNone);
  const ComparedCount compared{ctx.engine};

  const std::string path = watch::JoinPath(task.ParentDir, task.FileName);
  const std::optional<std::string> md5 = ReadableContentMD5(path);
  if (!md5 || *md5 == task.s3fileid) return;

  TSimpleFileSynchronizeInfo differing = std::move(task);
  differing.LocalFileMD5 = *md5;
  differing.InTime = std::chrono::duration<double>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  differing.InCount = 0;
  // Started without a slot of the simple-synchronisation kind, so it gives none back.
  WorkerContext* context = &ctx;
  StartWorker<TSimpleFileSynchronizeInfo>(
      ctx.engine.Threads,
      [context](TSimpleFileSynchronizeInfo t, std::stop_token) { SynchronizeBothSides(*context, t); },
      std::move(differing), "SimpleFileSynchronizeWorker");
}

}  // namespace vh::sync
