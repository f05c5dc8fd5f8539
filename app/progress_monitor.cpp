/*
 * Drives the 100 ms progress timer. Each tick decides whether work is pending, adds to the idle
 * time or resets it, and can end the run after a long enough idle time. While busy it publishes
 * counts and marks the watched roots as busy once. When idle it drops those marks and publishes a
 * completion summary. WatcherPathSytle records which way the marks last went: 1 means they may be
 * made, and 0 means they exist.
 */
#include <string>

#include "app/controller.h"
#include "app/messages.h"

namespace vh::app {

// Reads and zeroes the seven completion counters. announce copies flags.inform as it is now.
app::CompletionSummary Controller::TakeCompletionSummary() {
  // Each count is read and reset in one step, so a completion that lands meanwhile counts next time.
  app::CompletionSummary summary;
  summary.folders_created = nCreateFolderCount.exchange(0);
  summary.folders_renamed = nRenameFolderCount.exchange(0);
  summary.folders_deleted = nDeleteFolderCount.exchange(0);
  summary.files_downloaded = nDownloadFileCount.exchange(0);
  summary.files_changed = nUploadFileCount.exchange(0);
  summary.files_deleted = nDeleteFileCount.exchange(0);
  summary.files_renamed = nRenameFileCount.exchange(0);
  summary.announce = flags.inform;
  return summary;
}

namespace {

bool AnythingDone(const app::CompletionSummary& s) {
  return s.folders_created > 0 || s.folders_renamed > 0 || s.folders_deleted > 0 ||
         s.files_downloaded > 0 || s.files_changed > 0 || s.files_deleted > 0 || s.files_renamed > 0;
}

}  // namespace

void Controller::TaskMonitorTimer() {
  const bool busy = CountPendingTasks() > 0 || nTastCount > 0;
  // Grows by one timer period per idle tick. For example, a QuitWhenIdleFor of 5000 ms needs 50
  // idle ticks in a row.
  idle_for_ = busy ? std::chrono::milliseconds(0) : idle_for_ + std::chrono::milliseconds(100);
  // The first synchronisation must have finished, so an idle start-up does not quit before any
  // work was done.
  if (QuitWhenIdleFor && flags.first_sync_done && idle_for_ >= *QuitWhenIdleFor) loop().Quit(0);
  if (busy) {
    // The queued counts add list lengths to the running task counts, and the third figure is the
    // files uploaded plus the files downloaded so far.
    Publish(WorkProgress{true, !flags.disconnected, DownloadFileList.Count() + nDownloadTastCount,
                         UploadFileList.Count() + nUpdateTastCount, nUploadFileCount + nDownloadFileCount});
    if (WatcherPathSytle == 1) {
      store::ResultTable roots = SqliteDBEx->Query("select local_path from watcherpath");
      for (; !roots.Eof(); roots.Next()) {
        std::string path = roots.AsString("local_path");
        // Only marks that CreateIfAbsent actually makes are kept, so a root is not marked twice.
        if (auto mark = BusyMarks->CreateIfAbsent(path)) WatcherPathMutexList.push_back(std::move(*mark));
      }
      WatcherPathSytle = 0;
    }
    return;
  }

  Publish(WorkProgress{false, !flags.disconnected, 0, 0, 0});
  // Taken on every idle tick, so counts that gather while busy are reported on the first idle tick
  // after.
  const app::CompletionSummary summary = TakeCompletionSummary();
  if (WatcherPathSytle == 0) {
    // Closing a mark tells the shell itself; no pause on the main thread is needed for it.
    while (!WatcherPathMutexList.empty()) WatcherPathMutexList.pop_back();
    WatcherPathSytle = 1;
  }
  if (AnythingDone(summary)) {
    Publish(summary);
    if (summary.announce) {
      completion_shown_seconds = 0;
      // Restarts the balloon countdown from zero on every announced completion.
      loop().StartTimer(kTimerBalloonEnd, std::chrono::milliseconds(1000));
    }
  }
}

}  // namespace vh::app
