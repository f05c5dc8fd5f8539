#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error_log.h"
#include "platform/stoppable_thread.h"
#include "sync/task_list.h"
#include "sync/worker_context.h"

namespace vh::sync {

// Sends a task whose place on disk has not settled yet (a folder renamed or deleted here, not
// applied yet) to the back of its list after a pause: at most `attempts` times in all, then it
// is dropped and `dropped` logged under `tag`.
template <typename Record>
void QueueAgainAfterPause(WorkerContext& ctx, TaskList<Record>& list, Record& task, int attempts, std::string_view tag,
                          const std::string& dropped) {
  if (++task.InCount >= attempts) {
    base::WriteErrorLog(tag, dropped);
    return;
  }
  if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) return;
  // One holding a busy mark is moved there; the others are copied, so the caller may still read them.
  if constexpr (std::is_copy_constructible_v<Record>)
    list.Append(task);
  else
    list.Append(std::move(task));
}

}  // namespace vh::sync
