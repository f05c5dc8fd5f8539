/*
 * Opens folders meant only for this user's private files, and empties them. OpenPrivateFolder
 * creates the folder when missing and opens it without following a link. It then judges the opened
 * descriptor with PrivateFolderProblem and removes access for the group and others. The path
 * overload reaches the parent by path and hands over. EmptyFolder deletes through descriptors,
 * contents before their folder. Failures come back as problem text ending in the system error.
 */
#include "platform/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vh::platform {
namespace {

std::string ModeText(mode_t mode) {
  char text[8];
  // Only permission bits are shown: st_mode 040755 prints "0755".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The names in the folder, read through a descriptor of its own so that `folder`'s position
// is left alone.
std::vector<std::string> EntryNames(int folder) {
  std::vector<std::string> names;
  // A second descriptor is needed because fdopendir takes ownership of it and closedir closes it.
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* stream = fdopendir(listing);
  if (stream == nullptr) {
    // fdopendir failed, so the descriptor is still ours to close.
    close(listing);
    return names;
  }
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(stream);
  return names;
}

}  // namespace

std::string PrivateFolderProblem(const struct stat& info) {
  // This test is checked first so a link to a folder is reported as a link. It can only match a
  // status taken with AT_SYMLINK_NOFOLLOW, not one from fstat on an open folder.
  if (S_ISLNK(info.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  if (info.st_uid != geteuid())
    return "belongs to user " + std::to_string(info.st_uid) + ", not to this user";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "may be written by other users (mode " + ModeText(info.st_mode) + ")";
  return {};
}

UniqueFd OpenPrivateFolder(int parent, const std::string& name, std::string& problem) {
  problem.clear();
  // EEXIST is accepted; whatever already stands there is judged after opening.
  if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = SystemError("cannot be made");
    return {};
  }
  struct stat info {};
  // O_NOFOLLOW makes the open fail on a link instead of entering whatever it points at.
  UniqueFd folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.Valid()) {
    problem = SystemError("cannot be opened");
    // A link or a file in its place says more than the open's error.
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !PrivateFolderProblem(info).empty())
      problem = PrivateFolderProblem(info);
    return {};
  }
  // Examining the descriptor, not the name, means the verdict covers the very folder being
  // returned.
  if (fstat(folder.Get(), &info) != 0) {
    problem = SystemError("cannot be examined");
    return {};
  }
  problem = PrivateFolderProblem(info);
  if (!problem.empty()) return {};
  // Write access was refused above, so only read or search bits can remain. Mode 0755 passes the
  // check and is narrowed to 0700.
  if ((info.st_mode & 077) != 0 && fchmod(folder.Get(), 0700) != 0) {
    problem = SystemError("cannot be made private");
    return {};
  }
  return folder;
}

UniqueFd OpenPrivateFolder(const std::string& path, std::string& problem) {
  const std::filesystem::path full(path);
  // "vanehold" alone uses "." as its parent. Links in the parent path are followed; only the last
  // name is guarded.
  const std::string parent_path = full.has_parent_path() ? full.parent_path().string() : ".";
  UniqueFd parent(open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.Valid()) {
    problem = SystemError("is in a folder that cannot be opened");
    return {};
  }
  return OpenPrivateFolder(parent.Get(), full.filename().string(), problem);
}

bool EmptyFolder(int folder) {
  bool emptied = true;
  for (const std::string& name : EntryNames(folder)) {
    // ENOENT means the entry vanished meanwhile, which counts as removed.
    if (unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) continue;
    // A folder refuses plain unlinkat with EISDIR, so it is emptied through its own descriptor and
    // then removed.
    if (errno == EISDIR) {
      UniqueFd inner(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (inner.Valid() && EmptyFolder(inner.Get()) &&
          unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0)
        continue;
    }
    // A failure does not stop the loop; the rest is still removed and the result reports false.
    emptied = false;
  }
  return emptied;
}

}  // namespace vh::platform
