#pragma once

#include <string>

#include "platform/beneath.h"

namespace vh::watch {

// Steps on the entries of a backup folder that never act through a symbolic link: each path is
// reached from the descriptor of the backup folder's root `root` (as BackupRootOf finds it) one
// folder at a time (platform/beneath.h). A link on the way stops the step, which then changes
// nothing and writes a "LinkNotFollowed" line naming the path; an empty root, or a path that does
// not lie below it, is refused the same way ("NotInBackupFolder"). Other failures are left to the
// caller to report.

// The folder at `path` (the root itself or one below it), opened with O_PATH.
platform::Beneath OpenFolderBelow(const std::string& root, const std::string& path);
// The entry at `path`, opened for reading (O_NONBLOCK, so that a FIFO cannot hold the open up).
platform::Beneath OpenFileBelow(const std::string& root, const std::string& path);
// MD5 of the content of the regular file at `path`, read through OpenFileBelow; as base::MD5File,
// the digest of no bytes when it cannot be read.
std::string ContentMD5Below(const std::string& root, const std::string& path);
// Makes the folder at `path` and every folder missing on the way to it; the folder, opened with
// O_PATH.
platform::Beneath MakeFoldersBelow(const std::string& root, const std::string& path);

// Renames a file or folder; never replaces an existing target.
bool RenameOnDisk(const std::string& root, const std::string& old_path, const std::string& new_path);
// Removes a file (a link in its place is removed itself, never its target).
bool DeleteFileBelow(const std::string& root, const std::string& path);
// Removes a folder that is empty.
bool RemoveEmptyFolderBelow(const std::string& root, const std::string& path);
// Moves a folder to the user's trash (freedesktop.org Trash).
bool RecycleFolder(const std::string& root, const std::string& path);

}  // namespace vh::watch
