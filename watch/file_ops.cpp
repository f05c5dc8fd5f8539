#include "watch/file_ops.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/ignored_signal.h"
#include "store/ini_file.h"

namespace vh::watch {
namespace {

// statfs f_type values of file systems that are not a local fixed disk (linux/magic.h and the
// file systems' own sources).
constexpr std::array<unsigned long, 14> kNotFixedTypes = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x65735546,  // FUSE (sshfs, rclone, gvfs, ...)
    0x01021997,  // 9P
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x73757245,  // Coda
    0x564C,      // NCP
    0x00C36400,  // Ceph
    0x0187,      // autofs (mount points of remote shares)
    0x9660,      // ISO 9660
    0x15013346,  // UDF
};

// The kernel's "removable" flag of the block device holding `path` (a partition inherits it
// from its disk).
bool IsOnRemovableDevice(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  const std::string device = "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                             std::to_string(minor(info.st_dev));
  for (const char* flag : {"/removable", "/../removable"}) {
    std::ifstream in(device + flag);
    char value = 0;
    if (in >> value) return value == '1';
  }
  return false;
}

}  // namespace

bool IsFileInUse(const std::string& path) {
  // An open of the file by anyone while the lease is held (another thread's read, the user's
  // program) breaks it, and the kernel then signals SIGIO, whose default action ends the whole
  // process without a word. The lease is given back at once anyway, so the signal is ignored
  // (unless the program set a handler of its own).
  static std::once_flag lease_signal;
  std::call_once(lease_signal, [] { platform::IgnoreUnlessHandled(SIGIO); });
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == EWOULDBLOCK;  // another process's lease is being broken
  bool in_use = false;
  if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
  } else {
    in_use = errno == EAGAIN || errno == EBUSY;
  }
  close(fd);
  return in_use;
}

bool DeleteFolderTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  return !error;
}

bool IsLocalFixedPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) return false;
  for (const auto type : kNotFixedTypes) {
    if (static_cast<unsigned long>(info.f_type) == type) return false;
  }
  return !IsOnRemovableDevice(path);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MarkBackupFolder(const std::string& folder, const std::string& icon_path) {
  store::IniFile desktop_ini(folder + "/Desktop.ini");
  desktop_ini.Write(".ShellClassInfo", "ConfirmFileOp", "0");
  desktop_ini.Write(".ShellClassInfo", "InfoTip", "This is folder with Vanehold");
  desktop_ini.Write(".ShellClassInfo", "IconIndex", "0");
  desktop_ini.Write(".ShellClassInfo", "IconFile", icon_path);
  desktop_ini.Save();  // a folder that cannot take it simply stays unmarked
  return true;
}

std::int64_t GetFreeDiskSpace(const std::string& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

}  // namespace vh::watch
