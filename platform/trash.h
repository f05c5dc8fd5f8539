#pragma once

#include <string>
#include <string_view>

namespace vh::platform {

// The home trash: $XDG_DATA_HOME/Trash (~/.local/share/Trash by default); empty when the home
// folder is unknown.
std::string HomeTrashDir();

// Moves a file or folder into the trash as the freedesktop.org Trash specification 1.0 lays
// down: the info file "info/<name>.trashinfo" is written first (exclusively, "name", "name.2",
// ... on collision), then the item is renamed to "files/<name>". The item is never copied: when
// the rename fails (another file system, for one) the info file is removed and the result is
// false, with the item left where it was.
bool MoveToTrash(const std::string& path);
bool MoveToTrash(const std::string& path, const std::string& trash_dir);
// The same for the entry `name` of the folder open at `folder`, whose path `shown_path` the info
// file records; the entry is renamed through that descriptor.
bool MoveToTrash(int folder, const std::string& name, const std::string& shown_path);
bool MoveToTrash(int folder, const std::string& name, const std::string& shown_path,
                 const std::string& trash_dir);

// A path in the percent-encoded form of the "Path=" key: every byte except unreserved ASCII
// (letters, digits, "-", ".", "_", "~") and "/" becomes "%XX".
std::string PercentEncodePath(std::string_view path);

}  // namespace vh::platform
