#include "app/controller.h"

namespace vh::app {

ClientStatus Controller::StatusNow() {
  ClientStatus status;
  status.phase = phase_;
  status.connected = !flags.disconnected;
  status.paused = Pausing.Paused();
  status.account_name = IdentitySnapshot().account_name;
  PendingWork& p = status.pending;
  p.uploads_running = nUpdateTastCount;
  p.downloads_running = nDownloadTastCount;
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
  if (SqliteDB) status.folders = AccountFolders(*SqliteDB);
  return status;
}

}  // namespace vh::app
