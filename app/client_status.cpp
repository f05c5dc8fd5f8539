/*
 * Builds a ClientStatus snapshot of the controller's phase, connection, pause, identity, pending
 * work, backup folders and storage figures. The quota and registration time are strings read under
 * state_mutex_; used_bytes is atomic and read without that lock.
 */
#include "app/controller.h"

#include <mutex>

#include "store/active_size.h"

namespace vh::app {

ClientStatus Controller::StatusNow() {
  ClientStatus status;
  status.phase = phase_;
  status.connected = !flags.disconnected;
  status.paused = Pausing.Paused();
  const Identity identity = IdentitySnapshot();
  status.account_name = identity.account_name;
  status.computer_name = identity.computer_name;
  PendingWork& p = status.pending;
  p.uploads_running = nUpdateTastCount;
  p.downloads_running = nDownloadTastCount;
  // Running uploads have already left the queue, so the two are added: 4 queued and 2 running give
  // 6. Downloads are counted the same way.
  p.uploads = UploadFileList.Count() + p.uploads_running;
  p.downloads = DownloadFileList.Count() + p.downloads_running;
  p.folder_creations = CreateFolderList.Count();
  p.folder_renames = RenameFolderList.Count();
  p.folder_deletions = DeleteFolderList.Count();
  p.file_renames = RenameFileList.Count();
  p.file_deletions = DeleteFileList.Count();
  p.comparisons = nCheckFileMD5Count + SimpleFileSynchronizeList.Count();  // the first counts queued checks too
  p.changes_from_elsewhere = ReportFileList.Count() + ReportFolderList.Count();
  p.running = nTastCount;
  {
    std::lock_guard lock(state_mutex_);
    status.space.quota_gib = account.quota_gib;
    status.space.registration_time = account.registration_time;
  }
  status.space.used_bytes = account.used_bytes;
  // Without an open main database the folder list stays empty and active_bytes stays 0. A size the
  // store cannot give also counts as 0.
  if (SqliteDB) {
    status.folders = AccountFolders(*SqliteDB);
    status.space.active_bytes = store::GetActiveSize(*SqliteDB).value_or(0);
  }
  return status;
}

}  // namespace vh::app
