#pragma once

#include <optional>
#include <string>

namespace vh::platform {

// Holds the exclusive lock that makes this process the one running client. The lock is a
// flock on "<dir>/instance.lock"; the kernel drops it when the holder exits, however it ends.
// `dir` must be a private folder of this user (see private_folder.h), and the lock file a
// file of ours reached without following a link, so that no one else can hold it for us.
class SingleInstance {
 public:
  // Nothing when another process holds the lock (or the file cannot be opened). A second
  // client finds out without writing: an existing lock file is opened without truncation.
  static std::optional<SingleInstance> Acquire(const std::string& dir);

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
