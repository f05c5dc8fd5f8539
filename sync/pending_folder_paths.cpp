/*
 * Keeps a locked multiset of (path, task) pairs, so a path added by several tasks, or twice by one
 * task, stays covered until each addition is removed, since Remove erases one element only.
 */
#include "sync/pending_folder_paths.h"

#include "base/paths.h"

namespace vh::sync {

void PendingFolderPaths::Add(const std::string& task, const std::string& path) {
  std::lock_guard lock(mutex_);
  paths_.emplace(path, task);
}

void PendingFolderPaths::Remove(const std::string& task, const std::string& path) {
  std::lock_guard lock(mutex_);
  if (auto it = paths_.find({path, task}); it != paths_.end()) paths_.erase(it);
}

bool PendingFolderPaths::Covers(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const auto& [pending, task] : paths_)
    if (pending == path || base::IsBelow(path, pending)) return true;
  return false;
}

void PendingFolderPaths::Clear() {
  std::lock_guard lock(mutex_);
  paths_.clear();
}

}  // namespace vh::sync
