/*
 * Builds one trace line per task kind from its path or folder ids, adding version, action and
 * computer number for the kinds that carry them.
 */
#include "sync/task_trace.h"

namespace vh::sync {
namespace {

// Starts with a space so it appends directly: version 4, act "Add", pcid 7 give " v4 Add by 7".
std::string Version(std::int64_t version, const std::string& act, std::int64_t pcid) {
  return " v" + std::to_string(version) + " " + act + " by " + std::to_string(pcid);
}

}  // namespace

std::string Describe(const TCreateFolderInfo& t) { return t.ParentDir + "/" + t.FolderName; }
std::string Describe(const TRenameFolderInfo& t) {
  return t.ParentDir + "/" + t.OldFolderName + " -> " + t.NewFolderName;
}
std::string Describe(const TDeleteFolderInfo& t) { return t.ParentDir + "/" + t.FolderName; }
std::string Describe(const TRenameFileInfo& t) {
  return t.ParentDir + "/" + t.OldFileName + " -> " + t.NewFileName;
}
std::string Describe(const TDeleteFileInfo& t) { return t.ParentDir + "/" + t.FileName; }
std::string Describe(const TUploadFileInfo& t) { return t.ParentDir + "/" + t.FileName; }
std::string Describe(const TDownloadFileInfo& t) {
  return t.FullFilename + Version(t.version, t.act, t.pcid) + " " + t.s3fileid;
}
std::string Describe(const TSimpleFileSynchronizeInfo& t) {
  return t.ParentDir + "/" + t.FileName + Version(t.version, t.act, t.pcid);
}
std::string Describe(const TReportFileInfo& t) {
  return t.folderid + "/" + t.FileName + Version(t.version, t.act, t.pcid) + " " + t.s3fileid;
}
// Folder reports carry ids, not a path: folderid 12, prefolderid 3, name Docs, act Add, pcid 7
// give "12 in 3 'Docs' Add by 7".
std::string Describe(const TReportFolderInfo& t) {
  return t.folderid + " in " + t.prefolderid + " '" + t.foldername + "' " + t.act + " by " +
         std::to_string(t.pcid);
}

}  // namespace vh::sync
