#pragma once

#include <optional>
#include <string>

namespace vh::platform {

// Folder of the running client's lock, command socket and busy marks:
// $XDG_RUNTIME_DIR/vanehold, or /tmp/vanehold-<uid> when the variable is unset. Created with
// mode 0700 when missing; a folder of ours with wider permissions is narrowed to 0700.
std::string RuntimeDir();

// Holds the exclusive lock that makes this process the one running client. The lock is a
// flock on "<dir>/instance.lock"; the kernel drops it when the holder exits, however it ends.
class SingleInstance {
 public:
  // Nothing when another process holds the lock (or the file cannot be opened). A second
  // client finds out without writing: an existing lock file is opened without truncation.
  static std::optional<SingleInstance> Acquire(const std::string& dir = RuntimeDir());

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&& other) noexcept;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

 private:
  explicit SingleInstance(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vh::platform
