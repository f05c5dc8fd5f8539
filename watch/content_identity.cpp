/*
 * Opens the entry once below its backup root, takes fstat before and after digesting through that
 * same descriptor, and compares the two to tell whether the digest and the size describe one state
 * of the file.
 */
#include "watch/content_identity.h"

#include <sys/stat.h>

#include "base/digest.h"
#include "watch/backup_entries.h"

namespace vh::watch {
namespace {

bool SameState(const struct stat& before, const struct stat& after) {
  // Size and modification time to the nanosecond are compared; other fields of the stat are not.
  return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

}  // namespace

std::optional<ContentIdentity> IdentifyContentBelow(const std::string& root, const std::string& path) {
  const platform::Beneath file = OpenFileBelow(root, path);
  struct stat before{};
  if (!file.Ok() || fstat(file.fd.Get(), &before) != 0) return std::nullopt;
  // Entries that are not regular files, such as folders or FIFOs, are not read: they get the empty
  // digest, size 0 and steady.
  if (!S_ISREG(before.st_mode)) return ContentIdentity{std::string(base::kEmptyContentMD5), 0, true};
  const std::optional<base::FileDigest> digest = base::DigestOpenFile(file.fd.Get());
  struct stat after{};
  if (fstat(file.fd.Get(), &after) != 0) return std::nullopt;
  ContentIdentity identity;
  // A failed digest keeps the real size from the second stat, so steady then rests on the stat
  // comparison alone.
  identity.md5 = digest ? digest->md5 : std::string(base::kEmptyContentMD5);
  identity.size = static_cast<std::int64_t>(after.st_size);
  // Modification times can be coarser than a truncation followed by a write, so the bytes
  // digested must match the size too.
  identity.steady = SameState(before, after) && (!digest || digest->bytes == after.st_size);
  return identity;
}

}  // namespace vh::watch
