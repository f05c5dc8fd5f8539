#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/unique_fd.h"

namespace vh::platform {

// Why a folder with this status cannot hold this user's private files (a link, not a folder,
// another user's, or one that the group or others may write); empty when it can.
std::string PrivateFolderProblem(const struct stat& info);

// Opens the folder `name` inside the folder `parent` without following a link, creating it
// (mode 0700) when missing. A folder of ours that others may only read is narrowed to 0700.
// Nothing, with `problem` saying why, when the folder is refused or cannot be opened.
UniqueFd OpenPrivateFolder(int parent, const std::string& name, std::string& problem);
// The same for a full path, whose parent folder is reached by its path.
UniqueFd OpenPrivateFolder(const std::string& path, std::string& problem);

// Removes everything inside the folder `folder` one entry at a time, the contents of a
// sub-folder before the sub-folder, never following a link (a link itself is removed).
// False when an entry could not be removed.
bool EmptyFolder(int folder);

}  // namespace vh::platform
