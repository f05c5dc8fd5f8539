#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

namespace vh::watch {

// True while another process has the file open: a write lease (F_SETLEASE) is refused then.
// A missing file, one this process cannot open, and file systems without leases (some network
// and FUSE file systems) count as not in use. A lease is also refused while THIS process holds
// another descriptor of the file, so callers close their own handles before asking.
bool IsFileInUse(const std::string& path);

// Tree walkers. They descend into folder entries (kind 1) and act on file entries (kind 2);
// symbolic links, devices and the like are never followed or touched. Entries whose names are
// not valid UTF-8 cannot be named to the service, so they are skipped (neither counted nor
// deleted) with one "NonUtf8Name" line naming their folder in the error log.
//
// Adds the number of file entries in the whole tree under `path` to `count`.
void CountFilesInFolder(const std::string& path, std::int64_t& count);
// What a tree holds: its file entries, its folder entries (the root not counted) and the bytes of
// its files.
struct TreeCount {
  std::int64_t files = 0;
  std::int64_t folders = 0;
  std::int64_t bytes = 0;

  bool operator==(const TreeCount&) const = default;
};
// Counts the whole tree under `path`, hidden entries included; a missing path counts nothing.
// The walk ends early, with what it has counted, once `stop` is requested.
TreeCount CountFolderTree(const std::string& path, std::stop_token stop = {});
// Deletes every file entry in the tree under `path`; folders stay. False when one could not be
// deleted or a folder could not be read.
bool DeleteFilesInFolder(const std::string& path);

// Removes a folder with everything in it; symbolic links inside are removed, never followed.
bool DeleteFolderTree(const std::string& path);
// What the path itself is (a symbolic link is not followed): a directory, a regular file.
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

// True for an absolute, existing path on a local, non-removable file system. Network and
// remote file systems (NFS, SMB/CIFS, SMB2, FUSE such as sshfs, 9P, AFS, Coda, NCP, Ceph),
// optical media (ISO 9660, UDF) and block devices that the kernel flags as removable (USB
// sticks, card readers) are not fixed. Everything else, such as ext4, xfs, btrfs, tmpfs and
// overlay, is.
bool IsLocalFixedPath(const std::string& path);

// Writes the folder's Desktop.ini (an ignored name, so never synchronised) that names the
// client's icon; Linux has no system or hidden attributes to set, so that step falls away.
// Always true.
bool MarkBackupFolder(const std::string& folder, const std::string& icon_path);

// Bytes available to the current user on the file system holding `path`; -1 on failure.
std::int64_t GetFreeDiskSpace(const std::string& path);

}  // namespace vh::watch
