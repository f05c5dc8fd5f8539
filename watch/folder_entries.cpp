/*
 * Lists one folder through a descriptor opened with O_NOFOLLOW, so a symbolic link standing in for
 * the folder itself is refused and visits nothing.
 */
#include "watch/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vh::watch {

void ForEachEntry(const std::string& folder_path,
                  const std::function<void(std::string_view name, bool is_folder)>& visit) {
  const int folder_fd = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) return;
  // On success the DIR owns folder_fd and closedir() releases both, so only the failure path
  // closes it by hand.
  DIR* listing = fdopendir(folder_fd);
  if (listing == nullptr) {
    close(folder_fd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {  // file systems that do not fill in the type
      struct stat info {};
      // A failed fstatat() counts the entry as a non-folder.
      is_folder = fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISDIR(info.st_mode);
    }
    visit(name, is_folder);
  }
  closedir(listing);
}

}  // namespace vh::watch
