// The tree walkers of file_ops.h.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "base/error_log.h"
#include "watch/entry_kinds.h"
#include "watch/file_ops.h"
#include "base/paths.h"

namespace vh::watch {
namespace {

// Called for each file entry with the descriptor of its folder and its name; false = a failure.
using FileVisitor = std::function<bool(int folder_fd, const char* name)>;

// What a walk does with the entries it meets; it ends early once `stop` is requested.
struct TreeVisitor {
  FileVisitor file;
  std::function<void()> folder;  // may be empty
  std::stop_token stop;
};

// Walks the folder open at `folder_fd` (taken over and closed). Entries are opened relative to
// their folder with O_NOFOLLOW, so a link swapped in during the walk is never followed.
bool WalkFolder(int folder_fd, const std::string& folder_path, const TreeVisitor& visit) {
  DIR* listing = fdopendir(folder_fd);
  if (listing == nullptr) {
    close(folder_fd);
    return false;
  }
  bool all_done = true;
  while (const dirent* entry = readdir(listing)) {
    if (visit.stop.stop_requested()) {
      all_done = false;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const EntryKind kind = GetEntryKind(name, AttributesFromStat(info, name));
    if (kind != kKindFolder && kind != kKindFile) continue;
    if (!base::IsValidUtf8(name)) {
      base::WriteErrorLog("NonUtf8Name", folder_path);
      continue;
    }
    if (kind == kKindFile) {
      all_done = visit.file(dirfd(listing), entry->d_name) && all_done;
      continue;
    }
    if (visit.folder) visit.folder();
    const int sub_fd = openat(dirfd(listing), entry->d_name,
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    all_done = (sub_fd >= 0 && WalkFolder(sub_fd, base::JoinPath(folder_path, name), visit)) && all_done;
  }
  closedir(listing);
  return all_done;
}

bool WalkTree(const std::string& path, const TreeVisitor& visit) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 && WalkFolder(fd, path, visit);
}

bool WalkTree(const std::string& path, const FileVisitor& visit) { return WalkTree(path, TreeVisitor{visit, {}, {}}); }

}  // namespace

void CountFilesInFolder(const std::string& path, std::int64_t& count) {
  WalkTree(path, [&count](int, const char*) {
    ++count;
    return true;
  });
}

TreeCount CountFolderTree(const std::string& path, std::stop_token stop) {
  TreeCount count;
  const FileVisitor file = [&count](int folder_fd, const char* name) {
    struct stat info {};
    if (fstatat(folder_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    ++count.files;
    count.bytes += info.st_size;
    return true;
  };
  WalkTree(path, TreeVisitor{file, [&count] { ++count.folders; }, std::move(stop)});
  return count;
}

bool DeleteFilesInFolder(const std::string& path) {
  return WalkTree(path, [](int folder_fd, const char* name) {
    return unlinkat(folder_fd, name, 0) == 0;
  });
}

}  // namespace vh::watch
