/*
 * One Describe overload per task record; the argument's type chooses the format, and a
 * TCheckBothFileInfo converts to its base and uses the TSimpleFileSynchronizeInfo one.
 */
#pragma once

#include <string>

#include "sync/task_records.h"

namespace vh::sync {

// One line naming a task, for the trace log.
std::string Describe(const TCreateFolderInfo& t);
std::string Describe(const TRenameFolderInfo& t);
std::string Describe(const TDeleteFolderInfo& t);
std::string Describe(const TRenameFileInfo& t);
std::string Describe(const TDeleteFileInfo& t);
std::string Describe(const TUploadFileInfo& t);
std::string Describe(const TDownloadFileInfo& t);
std::string Describe(const TSimpleFileSynchronizeInfo& t);
std::string Describe(const TReportFileInfo& t);
std::string Describe(const TReportFolderInfo& t);

}  // namespace vh::sync
