#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/error_log.h"

namespace vh::platform {
namespace {

// Makes `dir` a private folder of ours. A folder owned by someone else (possible under /tmp)
// is reported, since another user could then see or hold our lock.
void EnsurePrivateFolder(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    base::WriteErrorLog("RuntimeDir", dir + ": " + std::strerror(errno));
    return;
  }
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    base::WriteErrorLog("RuntimeDir", dir + ": not a folder owned by this user");
    return;
  }
  if ((info.st_mode & 077) != 0) chmod(dir.c_str(), 0700);
}

}  // namespace

std::string RuntimeDir() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  std::string dir;
  if (base != nullptr && base[0] == '/') {
    dir = std::string(base) + "/vanehold";
  } else {
    dir = "/tmp/vanehold-" + std::to_string(geteuid());
  }
  EnsurePrivateFolder(dir);
  return dir;
}

std::optional<SingleInstance> SingleInstance::Acquire(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  const std::string path = dir + "/instance.lock";
  // Close-on-exec, so that a program we start (a browser, the updater) does not keep the
  // lock alive after we exit.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    base::WriteErrorLog("SingleInstance", path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      base::WriteErrorLog("SingleInstance", path + ": " + std::strerror(errno));
    }
    close(fd);
    return std::nullopt;
  }
  return SingleInstance(fd);
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

SingleInstance& SingleInstance::operator=(SingleInstance&& other) noexcept {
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
