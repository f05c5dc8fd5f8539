#pragma once

#include <string>
#include <string_view>

#include "store/database.h"

namespace vh::store {

// The bindings of backup folders to local paths that this computer made itself: adding or
// binding a folder, accepting a binding the service listed, and the default folder that sign-in
// asks for. The service's list of this computer's bindings is synced only where it agrees with
// this record; any other binding waits for the user (see the index download).

// The default backup folder is known by its name alone.
bool IsDefaultFolderName(std::string_view name);

// This computer bound the folder at `path`; an earlier path of the folder no longer counts.
bool RecordBinding(Database& db, const std::string& folder_id, const std::string& path);
// Sign-in asks for the account's default folder at `path` before it knows the folder's id.
bool RecordDefaultFolderBinding(Database& db, const std::string& path);
bool ForgetBinding(Database& db, const std::string& folder_id);

// True when this computer made the binding of the folder at `path`. The default folder is told
// by its name in watcherfolderlist.
bool MadeHere(Database& db, const std::string& folder_id, const std::string& path);

}  // namespace vh::store
