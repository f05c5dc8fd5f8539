/*
 * Moves files and folders into a trash folder holding files/ and info/. The path overloads turn a
 * path into a parent descriptor and an entry name. The overloads without a trash folder use
 * HomeTrashDir. All of them meet in the four-argument MoveToTrash, which makes the trash folders,
 * claims a free info file name, writes the record, and renames the entry beside it. Every failure
 * is logged through Fail and returned as false.
 */
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "base/percent_encoding.h"

#include "platform/rename_no_replace.h"
#include "platform/unique_fd.h"
#include "platform/user_folders.h"
#include "base/error_log.h"

namespace vh::platform {
namespace {

std::string DeletionDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // The date is local time in the form YYYY-MM-DDThh:mm:ss with no zone; 32 bytes leave ample
  // room.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried. A short write advances past what was written, and a zero
    // result fails so the loop cannot spin.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Returning false lets each caller log and fail in one statement.
bool Fail(const std::string& path, const std::string& why) {
  base::WriteErrorLog("MoveToTrash", path + ": " + why);
  return false;
}

}  // namespace

std::string HomeTrashDir() {
  const std::string data_home = XdgDataHome();
  // An unknown data home propagates as empty, which callers report as no trash.
  return data_home.empty() ? std::string() : data_home + "/Trash";
}

std::string PercentEncodePath(std::string_view path) { return base::PercentEncodeUnreserved(path, true); }

bool MoveToTrash(const std::string& path) {
  const std::string trash = HomeTrashDir();
  if (trash.empty()) return Fail(path, "no home folder for the trash");
  return MoveToTrash(path, trash);
}

bool MoveToTrash(const std::string& path, const std::string& trash_dir) {
  namespace fs = std::filesystem;
  std::error_code error;
  // "a/./b/../c" becomes "<cwd>/a/c", and an error from absolute is caught by the check below.
  fs::path item = fs::absolute(fs::path(path), error).lexically_normal();
  // For "dir/", normalising keeps the trailing separator, so the name is empty until the parent is
  // taken.
  if (!item.has_filename()) item = item.parent_path();  // "dir/" names the folder "dir"
  const std::string base = item.filename().string();
  // "/" has no file name and is refused here.
  if (error || base.empty() || base == "." || base == "..") {
    return Fail(path, "not a path of a file or folder");
  }
  // O_PATH only anchors the entry name; the entry itself is never opened, so a link is trashed as
  // a link.
  const UniqueFd folder(open(item.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return Fail(path, std::strerror(errno));
  return MoveToTrash(folder.Get(), base, item.string(), trash_dir);
}

bool MoveToTrash(int folder, const std::string& name, const std::string& shown_path) {
  const std::string trash = HomeTrashDir();
  if (trash.empty()) return Fail(shown_path, "no home folder for the trash");
  return MoveToTrash(folder, name, shown_path, trash);
}

bool MoveToTrash(int folder, const std::string& name, const std::string& shown_path,
                 const std::string& trash_dir) {
  struct stat info {};
  // This stat only confirms the entry exists before any trash folder or info file is made.
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return Fail(shown_path, std::strerror(errno));

  const std::string files = trash_dir + "/files";
  const std::string infos = trash_dir + "/info";
  std::error_code error;
  // Errors are ignored here because the mkdir loop reports any folder still missing.
  std::filesystem::create_directories(std::filesystem::path(trash_dir).parent_path(), error);  // a new data home
  // mkdir creates no parents, so the trash folder must come before files and info.
  for (const std::string& dir : {trash_dir, files, infos}) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Fail(dir, std::strerror(errno));
  }

  // Built once, so every attempt records the same path and time. "/home/u/a b" is written as
  // "/home/u/a%20b".
  const std::string content = "[Trash Info]\nPath=" + PercentEncodePath(shown_path) +
                              "\nDeletionDate=" + DeletionDateNow() + "\n";
  for (int attempt = 1;; ++attempt) {
    // Names run "x", "x.2", "x.3" and so on.
    const std::string trashed = attempt == 1 ? name : name + "." + std::to_string(attempt);
    const std::string info_file = infos + "/" + trashed + ".trashinfo";
    // O_EXCL claims the info name atomically; an existing one moves on to the next attempt.
    const int fd = open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail(info_file, std::strerror(errno));
    }
    const bool written = WriteAll(fd, content);
    if (close(fd) != 0 || !written) {
      // A partial info file is removed so it never describes an item that is not in the trash.
      unlink(info_file.c_str());
      return Fail(info_file, "cannot write the trash info");
    }
    // RenameNoReplace never overwrites an entry already in files/. AT_FDCWD takes that destination
    // as a path.
    const int rename_error = RenameNoReplace(folder, name, AT_FDCWD, files + "/" + trashed);
    if (rename_error == 0) return true;
    unlink(info_file.c_str());
    // The name is taken in files/ though its info file was free, so the loop tries the next name.
    // Other errors, such as crossing file systems, end with the item left in place.
    if (rename_error == EEXIST || rename_error == ENOTEMPTY) continue;  // a stray entry in files/
    return Fail(shown_path, std::strerror(rename_error));
  }
}

}  // namespace vh::platform
