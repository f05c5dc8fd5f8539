/*
 * Keeps a map from marked path to a guard count, a grace deadline and a reach flag, all behind one
 * mutex. Mark raises each path's count and returns a Guard; the Guard's destructor calls End,
 * which lowers the count and starts the grace period. Entries with no guard and an ended grace are
 * pruned only at the next Mark. IsOwn and Claim go through Find, which walks from the path up
 * through its parent folders.
 */
#include "watch/own_changes.h"

#include <string_view>

namespace vh::watch {

OwnChanges::Guard OwnChanges::Mark(std::vector<std::string> paths, Reach reach) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  std::erase_if(entries_, [&](const auto& item) {
    return item.second.active == 0 && item.second.until <= now;
  });
  for (const std::string& path : paths) {
    Entry& entry = entries_[path];
    ++entry.active;
    // Once any mark of the path reaches below, the entry keeps reaching below until it is pruned.
    entry.covers_below = entry.covers_below || reach == Reach::kBelowToo;
  }
  return Guard(this, std::move(paths));
}

void OwnChanges::End(const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  const Clock::time_point until = Clock::now() + grace_;
  for (const std::string& path : paths) {
    auto found = entries_.find(path);
    // Claim may have erased the entry while its guard still lived; the guard's end then has
    // nothing to lower.
    if (found == entries_.end()) continue;
    --found->second.active;
    found->second.until = until;
  }
}

std::map<std::string, OwnChanges::Entry, std::less<>>::const_iterator OwnChanges::Find(
    const std::string& path, Clock::time_point now) const {
  std::string_view candidate = path;
  for (;;) {
    auto found = entries_.find(candidate);
    if (found != entries_.end() && Alive(found->second, now) &&
        (found->second.covers_below || candidate.size() == path.size()))
      return found;
    const auto slash = candidate.rfind('/');
    // For "/a/b" the walk tries "/a/b", then "/a", and stops there: a slash at position 0 never
    // yields the empty prefix.
    if (slash == std::string_view::npos || slash == 0) return entries_.end();
    candidate = candidate.substr(0, slash);
  }
}

bool OwnChanges::IsOwn(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return Find(path, Clock::now()) != entries_.end();
}

bool OwnChanges::Claim(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto found = Find(path, Clock::now());
  if (found == entries_.end()) return false;
  // A mark found on a folder above is left in place for the rest of that folder's contents.
  if (found->first == path) entries_.erase(found);
  return true;
}

}  // namespace vh::watch
