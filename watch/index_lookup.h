#pragma once

#include <ctime>
#include <string>

#include "store/database.h"

namespace vh::watch {

// Look-ups of the local index (main database). A statement that fails counts as "no row".

// The folder id bound to a local path: a folder of the index first, then a backup-folder root
// of this computer; empty when neither knows the path.
std::string GetFolderIdByPath(store::Database& db, const std::string& path);
// Where the index has the live folder of that id here; empty when it has none.
std::string LiveFolderPath(store::Database& db, const std::string& folder_id);

// SQL naming the id of the indexed folder at the path given as its one parameter: a live folder
// before a deleted one of the same path (a folder deleted here and made again elsewhere under
// that name has both).
inline constexpr const char* kFolderIdAtPathSql =
    "(select folderid from folderlist where local_path = ? order by act = 'D' limit 1)";

// True when the index holds a live (not deleted) folder at that local path.
bool IsActiveFolderPath(store::Database& db, const std::string& path);

// True when the path lies below (not at) a backup-folder root bound on this computer.
bool IsInsideBackupFolder(store::Database& db, const std::string& path);
// True when the path is a backup-folder root bound on this computer or lies below one.
bool IsInBoundFolder(store::Database& db, const std::string& path);
// The root of the backup folder bound on this computer that the path lies below (not at),
// without a trailing "/"; empty when there is none.
std::string BackupRootOf(store::Database& db, const std::string& path);

// Recomputes folderlist.local_path of every non-root folder from its parent chain, which ends at
// a backup-folder root bound on this computer. A chain that leads nowhere keeps the path as far
// as it got. A chain that loops (a damaged index) is reported and its row left unchanged.
void RebuildFolderPaths(store::Database& db);

// Moves a conflicting local file aside, to "<computer>_<yyyymmddhhnnss>_<name>" in the same
// folder (local time `now`), after recording the pair in cannotrenamelist so that the rename is
// not taken for a user's change. Never replaces an existing file. The new path, or empty when
// the file could not be moved. The file is reached from `root`, by default the root of the
// backup folder it lies in.
std::string RenameConflictFile(store::Database& db, const std::string& path,
                               const std::string& computer_name, std::time_t now, const std::string& root = {});
std::string RenameConflictFile(store::Database& db, const std::string& path,
                               const std::string& computer_name, const std::string& root = {});

}  // namespace vh::watch
