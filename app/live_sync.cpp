// Live synchronisation after the first one: directory watchers feeding change intake, and the
// chain of change-report polls.

#include "app/controller.h"
#include "app/messages.h"
#include "store/error_log.h"
#include "sync/change_intake.h"
#include "sync/reconciliation.h"
#include "sync/report_poll.h"
#include "watch/entry_kinds.h"
#include "watch/paths.h"

namespace vh::app {

void Controller::AddFolderWatcher(const std::string& folder_id, const std::string& path) {
  auto watcher = std::make_unique<watch::TFileSystemWatcher>([this] { loop().Post({WMUserWatcherChange}); });
  watcher->SetWatchedDir(path);
  watcher->SetWatchSubTree(true);
  watcher->SetOnChange([this](watch::TFileOperation operation, const std::string& name1,
                              const std::string& name2) {
    VaneHoldWatcherChange(operation, name1, name2);
  });
  watcher->SetOnLost([this, folder_id](const std::string& dir) { WatchLost(folder_id, dir); });
  watcher->SetActived(true);
  std::lock_guard lock(WatcherListLock);
  WatcherList.push_back({folder_id, path, std::move(watcher)});
}

void Controller::DeliverWatcherChanges() {
  std::lock_guard lock(WatcherListLock);
  for (WatchedFolder& watched : WatcherList) watched.watcher->DeliverPending();
}

namespace {

// A change that can only lead to an upload of the file's content. The upload compares the
// content with the index first, so the client's own writes cost a digest and nothing more, and
// a user's edit made in the same moment is never passed over.
bool LeadsToUpload(watch::TFileOperation operation, const std::string& name1,
                   const std::string& name2) {
  using watch::TFileOperation;
  if (operation == TFileOperation::foRenamed)
    return watch::IsIgnoredName(watch::NameOf(name1)) && watch::GetPathKind(name2) == watch::kKindFile;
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

void Controller::WatchLost(const std::string& folder_id, const std::string& path) {
  // Changes in folders the kernel would not watch never produce a report, so such a folder is
  // scanned again from time to time for as long as this run lasts.
  if (DegradedFolders.emplace(folder_id, path).second && !loop().TimerActive(kTimerRescan))
    loop().StartTimer(kTimerRescan, kRescanInterval);
  RescanFolder(folder_id, path);
}

void Controller::RescanDegradedFolders() {
  for (const auto& [folder_id, path] : DegradedFolders) RescanFolder(folder_id, path);
}

void Controller::RescanFolder(const std::string& folder_id, const std::string& path) {
  store::WriteInfoLog("Watcher", "changes under " + path + " may have been missed; rescanning it");
  Threads.Start([this, folder = sync::ReconcileFolder{folder_id, path}](std::stop_token) {
    sync::ReconcileBackupFolder(*EngineContext, folder, ReconcileLock, [](const std::string&) {});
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
