// Live synchronisation after the first one: directory watchers feeding change intake, and the
// chain of change-report polls.

#include <utility>

#include "app/controller.h"
#include "app/messages.h"
#include "base/error_log.h"
#include "sync/change_intake.h"
#include "sync/rescan.h"
#include "sync/report_poll.h"
#include "watch/entry_kinds.h"
#include "base/paths.h"

namespace vh::app {

void Controller::AddFolderWatcher(const std::string& folder_id, const std::string& path,
                                  ScanTime scanned_at) {
  auto watcher = std::make_unique<watch::TFileSystemWatcher>([this] { loop().Post({WMUserWatcherChange}); });
  watcher->SetWatchedDir(path);
  watcher->SetWatchSubTree(true);
  watcher->SetOnChange([this](watch::TFileOperation operation, const std::string& name1,
                              const std::string& name2) {
    VaneHoldWatcherChange(operation, name1, name2);
  });
  watcher->SetOnLost([this, folder_id, scanned_at](const std::string& dir) {
    WatchLost(folder_id, dir, scanned_at);
  });
  watcher->SetOnRootGone([this, folder_id](const std::string& dir) { WatchEnded(folder_id, dir); });
  watcher->SetActived(true);
  std::lock_guard lock(WatcherListLock);
  WatcherList.push_back({folder_id, path, std::move(watcher)});
}

void Controller::DeliverWatcherChanges() {
  std::lock_guard lock(WatcherListLock);
  for (WatchedFolder& watched : WatcherList) watched.watcher->DeliverPending();
  // Dropped only now: the callbacks above ran inside their watchers.
  std::erase_if(WatcherList, [this](const WatchedFolder& watched) {
    return EndedWatches.contains({watched.folder_id, watched.path});
  });
  EndedWatches.clear();
}

std::vector<std::string> Controller::WatchedFolderPaths() {
  std::lock_guard lock(WatcherListLock);
  std::vector<std::string> paths;
  for (const WatchedFolder& watched : WatcherList) paths.push_back(watched.path);
  return paths;
}

void Controller::StopWatching(const std::string& folder_id, const std::string& path) {
  ReconciledFolders.erase(folder_id);  // bound again, it is reconciled again
  std::lock_guard lock(WatcherListLock);
  std::erase_if(WatcherList, [&path](const WatchedFolder& watched) { return watched.path == path; });
  std::erase_if(DegradedFolders, [&path](const auto& degraded) { return degraded.first.second == path; });
}

void Controller::WatchEnded(const std::string& folder_id, const std::string& path) {
  EndedWatches.insert({folder_id, path});
  DegradedFolders.erase({folder_id, path});
  Publish(Notice{NoticeId::kFolderGone, {path}});
}

namespace {

// A change that can only lead to an upload of the file's content. The upload compares the
// content with the index first, so the client's own writes cost a digest and nothing more, and
// a user's edit made in the same moment is never passed over.
bool LeadsToUpload(watch::TFileOperation operation, const std::string& name1,
                   const std::string& name2) {
  using watch::TFileOperation;
  if (operation == TFileOperation::foRenamed)
    return watch::IsIgnoredName(base::NameOf(name1)) && watch::GetPathKind(name2) == watch::kKindFile;
  return (operation == TFileOperation::foAdded || operation == TFileOperation::foModified) &&
         watch::GetPathKind(name1) == watch::kKindFile;
}

}  // namespace

void Controller::VaneHoldWatcherChange(watch::TFileOperation operation, const std::string& name1,
                                       const std::string& name2) {
  // The client's own renames, deletions and new folders are not the user's changes.
  bool own = OwnDiskChanges.Claim(name1);
  if (!name2.empty()) own = OwnDiskChanges.Claim(name2) || own;
  if (own && !LeadsToUpload(operation, name1, name2)) return;
  FileInfoList.push_back({operation, name1, name2});
}

void Controller::ChangeIntakeTimer() {
  // Everything reported so far goes to the intake thread, which classifies in the reported order.
  for (watch::FileChange& change : FileInfoList) IntakeList.Append(std::move(change));
  FileInfoList.clear();
}

void Controller::StartChangeIntakeThread() {
  Threads.Start([this](std::stop_token stop) {
    while (auto change = IntakeList.TakeHead(stop)) {
      std::lock_guard lock(IntakeLock);
      sync::InsertDatabase(*EngineContext, change->operation, change->name1, change->name2);
    }
  });
}

void Controller::WatchLost(const std::string& folder_id, const std::string& path,
                           ScanTime scanned_at) {
  // Changes in folders the kernel would not watch never produce a report, so such a folder is
  // scanned again from time to time for as long as this run lasts.
  const auto [degraded, first] = DegradedFolders.try_emplace({folder_id, path}, scanned_at);
  if (first && !loop().TimerActive(kTimerRescan)) loop().StartTimer(kTimerRescan, kRescanInterval);
  RescanFolder(folder_id, path, std::exchange(degraded->second, std::chrono::system_clock::now()));
}

void Controller::RescanDegradedFolders() {
  for (auto& [folder, last_scan] : DegradedFolders)
    RescanFolder(folder.first, folder.second, std::exchange(last_scan, std::chrono::system_clock::now()));
}

void Controller::RescanFolder(const std::string& folder_id, const std::string& path,
                              ScanTime changed_since) {
  base::WriteInfoLog("Watcher", "changes under " + path + " may have been missed; rescanning it");
  // Change times are stamped from a coarse clock, and rounded down further by some file systems.
  constexpr std::chrono::seconds kStampSlack{2};
  Threads.Start([this, folder = sync::ReconcileFolder{folder_id, path},
                 since = changed_since - kStampSlack](std::stop_token) {
    sync::RescanBackupFolder(*EngineContext, folder, since, ReconcileLock);
  });
}

void Controller::StartReportPoll(std::chrono::milliseconds pause) {
  Threads.Start([this, pause](std::stop_token stop) {
    if (!platform::SleepFor(stop, pause)) return;
    if (!sync::RunReportPoll(*EngineContext, sync::kReportPollPause, stop)) return;
    loop().Post({WMUserGetReportDate});
  });
}

}  // namespace vh::app
