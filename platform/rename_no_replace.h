#pragma once

#include <string>

namespace vh::platform {

// Renames the entry `from` of the folder open at `from_folder` to `to` in `to_folder` (AT_FDCWD
// takes either as a path) without ever replacing what is already at `to`. 0 when renamed, else
// the errno of the failure (EEXIST when `to` is taken).
int RenameNoReplace(int from_folder, const std::string& from, int to_folder, const std::string& to);

}  // namespace vh::platform
