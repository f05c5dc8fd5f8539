/*
 * Tracks which written contents must still turn up on both computers and which deleted files must
 * stay gone, keyed by content digest. Written adds or replaces an owed entry. Destroyed,
 * PathRemoved, Moved and Deleted drop or relocate entries, and Deleted also appends to the
 * deletion list.
 */
#include "tests/soak/content_ledger.h"

namespace vh::soak {

bool IsAtOrBelow(const std::string& path, const std::string& folder) {
  // The '/' test keeps "a/bc" from counting as below "a/b".
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

void ContentLedger::Written(const std::string& path, const std::string& digest, const std::string& op) {
  owed_[digest] = {digest, path, op};
}

void ContentLedger::Destroyed(const std::string& seen_digest) { owed_.erase(seen_digest); }

void ContentLedger::PathRemoved(const std::string& path) {
  std::erase_if(owed_, [&](const auto& entry) { return IsAtOrBelow(entry.second.path, path); });
}

void ContentLedger::Moved(const std::string& from, const std::string& to,
                          const std::map<std::string, std::string>& seen) {
  // Each seen path has its `from` prefix swapped for `to`, so moving "a" to "b" sends "a/x/f" to
  // "b/x/f"; every seen path must start with `from`.
  std::vector<Owed> carried;
  for (const auto& [old_path, digest] : seen) {
    auto found = owed_.find(digest);
    if (found != owed_.end()) carried.push_back({digest, to + old_path.substr(from.size()), found->second.op});
  }
  PathRemoved(from);  // what was on its way to the old path has lost its place
  // Carried entries are gathered before the removal, which would erase them, and put back after
  // it.
  for (const Owed& owed : carried) owed_[owed.digest] = owed;
}

void ContentLedger::Deleted(const std::string& path, const std::string& digest, const std::string& op) {
  Destroyed(digest);
  PathRemoved(path);
  deletions_.push_back({path, digest, op});
}

std::vector<ContentLedger::Owed> ContentLedger::OwedContents() const {
  std::vector<Owed> out;
  for (const auto& [digest, owed] : owed_) out.push_back(owed);
  return out;
}

}  // namespace vh::soak
