#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vh::soak {

// What the users of both computers wrote and destroyed, by content (every written content is
// unique: it carries the operation's number). Paths are relative to the backup folder.
//
// A content stays owed to both computers until a user destroys it: overwrites or deletes it
// where they see it, or removes its path (or a folder above it) while it is still on its way
// from the other computer. Renames carry a content seen at the old path to the new one.
class ContentLedger {
 public:
  // `digest` names a content by its bytes.
  void Written(const std::string& path, const std::string& digest, const std::string& op);
  // The user replaced or deleted `seen_digest`, the content they saw at `path`.
  void Destroyed(const std::string& seen_digest);
  // The path (a file, or a folder with everything under it) no longer names what was there.
  void PathRemoved(const std::string& path);
  // The user moved `from` (a file, or a folder with everything under it) to `to`; `seen` maps
  // each moved file's old path to the content the user saw there.
  void Moved(const std::string& from, const std::string& to, const std::map<std::string, std::string>& seen);
  // The user deleted the file at `path`, which held `digest`: it must not come back.
  void Deleted(const std::string& path, const std::string& digest, const std::string& op);

  struct Owed {
    std::string digest, path, op;
  };
  std::vector<Owed> OwedContents() const;
  struct Deletion {
    std::string path, digest, op;
  };
  const std::vector<Deletion>& Deletions() const { return deletions_; }

 private:
  std::map<std::string, Owed> owed_;  // by digest
  std::vector<Deletion> deletions_;
};

// `path` is `folder` or lies below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder);

}  // namespace vh::soak
