#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vh::watch {

// A file's content identity and size, taken through one descriptor of the file opened below its
// backup folder (backup_entries.h).
struct ContentIdentity {
  std::string md5;         // the digest of no bytes when the file cannot be read
  std::int64_t size = 0;   // 0 for an entry that is not a regular file
  // False when the file was written while it was read: its size or modification time moved
  // between the start and the end of the digest, so the two need not describe the same bytes
  // (a file truncated, then written, read as empty but digested full).
  bool steady = true;
};

// Nothing when the file cannot be opened (gone, or behind a link: logged).
std::optional<ContentIdentity> IdentifyContentBelow(const std::string& root, const std::string& path);

}  // namespace vh::watch
