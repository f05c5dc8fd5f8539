#pragma once

#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace vh::sync {

// The folder paths that queued or running create and rename tasks will give an id (a rename
// keeps the folder's id under its new path). A worker waiting for a folder's id asks here
// whether one can still come, so it never waits for an id that nothing will store.
class PendingFolderPaths {
 public:
  // `task` tells two tasks of one path apart (their guid).
  void Add(const std::string& task, const std::string& path);
  // Removes what Add(task, path) added; nothing when it was never added.
  void Remove(const std::string& task, const std::string& path);
  // True when a pending task's path is `path` or a folder above it.
  bool Covers(const std::string& path) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::multiset<std::pair<std::string, std::string>> paths_;  // (path, task)
};

}  // namespace vh::sync
