#include "sync/task_engine.h"

namespace vh::sync {

void TaskEngine::SetDefaultLimits() {
  nUploadFileThreadCount = 30;
  nCreateFolderThreadCount = 1;
  nDownloadFileThreadCount = 30;
  nDeleteFolderThreadCount = 1;
  nDeleteFileThreadCount = 3;
  nRenameFolderThreadCount = 3;
  nRenameFileThreadCount = 3;
  nSimpleFileSynchronizeThreadCount = 3;
  nCheckBothFileThreadCount = 2;
  nReportFileThreadCount = 30;
  nReportFolderThreadCount = 1;
}

int TaskEngine::CountPendingTasks() const {
  return CreateFolderList.Count() + RenameFolderList.Count() + DeleteFolderList.Count() +
         RenameFileList.Count() + DeleteFileList.Count() + UploadFileList.Count() +
         DownloadFileList.Count();
}

void TaskEngine::ClearLists() {
  UploadFileList.Clear();
  CreateFolderList.Clear();
  DownloadFileList.Clear();
  DeleteFolderList.Clear();
  DeleteFileList.Clear();
  RenameFolderList.Clear();
  RenameFileList.Clear();
  SimpleFileSynchronizeList.Clear();
  CheckBothFileList.Clear();
  ReportFileList.Clear();
  ReportFolderList.Clear();
}

}  // namespace vh::sync
