/*
 * Lists a folder's entries for the local reconciliation passes and finds index rows of folders and
 * files by local path. It also queues a both-sides comparison task built from a file's index row.
 */
#include "sync/local_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "watch/entry_kinds.h"
#include "watch/index_lookup.h"
#include "base/paths.h"

namespace vh::sync {

std::vector<LocalEntry> ListLocalEntries(const std::string& path,
                                         std::vector<std::string>* own_temporary) {
  std::vector<LocalEntry> entries;
  DIR* dir = opendir(path.c_str());
  if (!dir) return entries;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // The name is logged with its folder path and skipped.
    if (!base::IsValidUtf8(name)) {
      base::WriteErrorLog("NonUtf8Name", path);
      continue;
    }
    struct stat info {};
    // The stat is taken relative to the open directory without following links, so a link is
    // classed as itself. An entry gone since readdir is skipped.
    if (fstatat(dirfd(dir), e->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const watch::EntryKind kind = watch::GetEntryKind(name, watch::AttributesFromStat(info, name));
    if (kind == watch::kKindFolder)
      entries.push_back({std::move(name), true});
    else if (kind == watch::kKindFile && !watch::IsIgnoredName(name))
      entries.push_back({std::move(name), false});
    else if (kind == watch::kKindFile && own_temporary != nullptr && base::IsOwnTemporaryName(name))
      own_temporary->push_back(std::move(name));
  }
  closedir(dir);
  return entries;
}

store::ResultTable FindFolderRow(store::Database& db, const std::string& path) {
  // The path is bound as a parameter to the subquery that turns it into a folder id.
  return db.Query(std::string("select * from folderlist where folderid = ") + watch::kFolderIdAtPathSql,
                  {path});
}

store::ResultTable FindFileRow(store::Database& db, const std::string& parent,
                               const std::string& name) {
  return db.Query(std::string("select * from localsynchronize where folderid = ") +
                      watch::kFolderIdAtPathSql + " and filename = ?",
                  {parent, name});
}

void QueueCheckBothFile(WorkerContext& ctx, const store::ResultTable& row,
                        const std::string& parent, const std::string& name) {
  TCheckBothFileInfo task;
  task.folderid = row.AsString("folderid");
  task.s3fileid = row.AsString("s3fileid");
  task.version = row.AsInt("version");
  task.act = row.AsString("act");
  task.filesize = row.AsInt("filesize");
  task.pcid = row.AsInt("pcid");
  task.FileName = name;
  task.ParentDir = parent;
  // The task carries the row's values as they were at queueing, plus its queueing time, and each
  // one raises the check counter.
  task.InTime = TaskTimeNow();
  ctx.engine.CheckBothFileList.Append(std::move(task));
  ++ctx.engine.nCheckFileMD5Count;
}

}  // namespace vh::sync
