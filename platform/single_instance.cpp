/*
 * Takes the single-client lock. Acquire makes the folder private and opens or creates the lock
 * file through the folder's descriptor. It checks that the opened file is a regular file of this
 * user, then tries a non-blocking flock. The object then owns that descriptor, and closing it in
 * the move assignment or destructor releases the lock.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/error_log.h"
#include "platform/private_folder.h"

namespace vh::platform {

std::optional<SingleInstance> SingleInstance::Acquire(const std::string& dir) {
  std::string problem;
  const UniqueFd folder = OpenPrivateFolder(dir, problem);
  if (!folder.Valid()) {
    base::WriteErrorLog("SingleInstance", dir + " " + problem);
    return std::nullopt;
  }
  const std::string path = dir + "/instance.lock";
  // Close-on-exec, so that a program we start (a browser, the updater) does not keep the
  // lock alive after we exit.
  const int fd = openat(folder.Get(), "instance.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    base::WriteErrorLog("SingleInstance", path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  struct stat info {};
  // O_NOFOLLOW refuses only a final link, so fstat on the descriptor confirms it is not a pipe,
  // folder or another user's file.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    base::WriteErrorLog("SingleInstance", path + ": not a file of this user");
    close(fd);
    return std::nullopt;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK is the ordinary case of another running client, so it is not logged.
    if (errno != EWOULDBLOCK) {
      base::WriteErrorLog("SingleInstance", path + ": " + std::strerror(errno));
    }
    close(fd);
    return std::nullopt;
  }
  return SingleInstance(fd);
}

// The moved-from object gets -1, so its destructor closes nothing.
SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

SingleInstance& SingleInstance::operator=(SingleInstance&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep -1, losing the lock.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace vh::platform
