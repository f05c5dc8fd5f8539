#include "watch/index_lookup.h"

#include <exception>
#include <optional>

#include "base/error_log.h"
#include "watch/backup_entries.h"
#include "base/paths.h"

namespace vh::watch {
namespace {

std::string LocalTimeStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

// The local path of a folder, built from its own name (`path`) up the chain of parents starting
// at `parent`; nullopt when the chain takes more steps than the table has rows, which only a
// loop can do.
std::optional<std::string> PathFromParentChain(store::Database& db, std::string path,
                                               std::string parent, int max_steps) {
  for (int step = 0; step <= max_steps; ++step) {
    auto root = db.Query("select * from localwatcherfolderlist where folderid = ?", {parent});
    if (root.Count() > 0) return root.AsString("folderpath") + "/" + path;
    auto folder = db.Query("select * from folderlist where folderid = ?", {parent});
    if (folder.Count() == 0) return path;
    path = folder.AsString("foldername") + "/" + path;
    parent = folder.AsString("prefolderid");
    if (parent.empty()) return path;  // a root that is not bound here
  }
  return std::nullopt;
}

}  // namespace

std::string LiveFolderPath(store::Database& db, const std::string& folder_id) {
  return db.QueryText("select ifnull(local_path,'') from folderlist where folderid = ? and act <> 'D'", {folder_id});
}

std::string GetFolderIdByPath(store::Database& db, const std::string& path) {
  try {
    std::string folder = db.QueryText(std::string("select ifnull(") + kFolderIdAtPathSql + ", '')", {path});
    if (!folder.empty()) return folder;
    auto root =
        db.Query("select folderid from localwatcherfolderlist where folderpath = ?", {path});
    if (root.Count() > 0) return root.AsString("folderid");
  } catch (const std::exception& error) {
    base::WriteErrorLog("GetFolderIdByPath", error.what());
  }
  return {};
}

bool IsActiveFolderPath(store::Database& db, const std::string& path) {
  try {
    return db.Query("select * from folderlist where act <> 'D' and local_path = ?", {path})
               .Count() > 0;
  } catch (const std::exception& error) {
    base::WriteErrorLog("IsActiveFolderPath", error.what());
    return false;
  }
}

namespace {

// The root bound on this computer for which `holds(path, root)`; empty when there is none. Bound
// folders do not nest; were they to, the innermost one is taken.
std::string BoundRootWhere(store::Database& db, const std::string& path,
                           bool (*holds)(std::string_view, std::string_view), const char* tag) {
  std::string found;
  try {
    for (auto roots = db.Query("select folderpath from localwatcherfolderlist"); !roots.Eof();
         roots.Next()) {
      std::string root = roots.AsString("folderpath");
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      if (holds(path, root) && root.size() > found.size()) found = root;
    }
  } catch (const std::exception& error) {
    base::WriteErrorLog(tag, error.what());
  }
  return found;
}

bool IsAtOrBelow(std::string_view path, std::string_view root) { return path == root || base::IsBelow(path, root); }

}  // namespace

bool IsInsideBackupFolder(store::Database& db, const std::string& path) {
  return !BackupRootOf(db, path).empty();
}

bool IsInBoundFolder(store::Database& db, const std::string& path) {
  return !BoundRootWhere(db, path, &IsAtOrBelow, "IsInBoundFolder").empty();
}

std::string BackupRootOf(store::Database& db, const std::string& path) {
  return BoundRootWhere(db, path, &base::IsBelow, "BackupRootOf");
}

void RebuildFolderPaths(store::Database& db) {
  try {
    auto rows = db.Query("select *,ifnull(prefolderid,'') as prefolderid1 from folderlist");
    // Every step of a chain visits a different row, so a longer chain has a loop.
    const int max_steps = rows.Count();
    for (; !rows.Eof(); rows.Next()) {
      const std::string parent = rows.AsString("prefolderid1");
      if (parent.empty()) continue;  // a backup-folder root
      const std::string folder_id = rows.AsString("folderid");
      const auto path = PathFromParentChain(db, rows.AsString("foldername"), parent, max_steps);
      if (!path) {
        base::WriteErrorLog("RebuildFolderPaths", "Parent chain loops at folder " + folder_id);
        continue;
      }
      db.Execute("update folderlist set local_path = ? where folderid = ?", {*path, folder_id});
    }
  } catch (const std::exception& error) {
    base::WriteErrorLog("RebuildFolderPaths", error.what());
  }
}

std::string RenameConflictFile(store::Database& db, const std::string& path,
                               const std::string& computer_name, std::time_t now, const std::string& root) {
  const auto split = base::SplitPath(path);
  if (!split.found) return {};
  const std::string new_name = computer_name + "_" + LocalTimeStamp(now) + "_" + split.name;
  if (!base::IsSafeEntryName(new_name)) return {};  // a computer name must not lead out of the folder
  const std::string new_path = split.dir + new_name;
  db.Execute("insert into cannotrenamelist(old_localpath,new_localpath)values(?,?)",
             {path, new_path});
  if (!RenameOnDisk(root.empty() ? BackupRootOf(db, path) : root, path, new_path)) {
    base::WriteErrorLog("RenameConflictFile", "Cannot move " + path + " to " + new_path);
    return {};
  }
  return new_path;
}

std::string RenameConflictFile(store::Database& db, const std::string& path,
                               const std::string& computer_name, const std::string& root) {
  return RenameConflictFile(db, path, computer_name, std::time(nullptr), root);
}

}  // namespace vh::watch
