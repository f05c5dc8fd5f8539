/*
 * Every step opens the entry's parent folder below the root through OpenFolderBelow and then acts
 * on the entry by name relative to that descriptor, so the full path is not resolved again for the
 * change itself. Logged writes the link and not-below refusals to the error log as they pass
 * through, and returns the result unchanged.
 */
#include "watch/backup_entries.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/digest.h"
#include "base/error_log.h"
#include "base/paths.h"
#include "platform/rename_no_replace.h"
#include "platform/trash.h"

namespace vh::watch {
namespace {

using platform::Beneath;
using platform::BeneathProblem;

Beneath Logged(Beneath entry, const std::string& path) {
  // Only these two problems are logged here; any other failure passes through silently for the
  // caller.
  if (entry.problem == BeneathProblem::kLink)
    base::WriteErrorLog("LinkNotFollowed", path + ": a symbolic link on the way is not followed");
  else if (entry.problem == BeneathProblem::kNotBelow)
    base::WriteErrorLog("NotInBackupFolder", path);
  return entry;
}

// The folder holding an entry, and the entry's name in it. The root itself is no entry: its
// parent does not lie below it.
struct EntryIn {
  Beneath folder;
  std::string name;
};

EntryIn EntryBelow(const std::string& root, const std::string& path) {
  // For the path /r/a/b below the root /r, the folder opened is /r/a and the name kept is b.
  return {OpenFolderBelow(root, base::ParentOf(path)), base::NameOf(path)};
}

}  // namespace

Beneath OpenFolderBelow(const std::string& root, const std::string& path) {
  return Logged(platform::OpenBeneath(root, path, O_PATH | O_DIRECTORY), path);
}

Beneath OpenFileBelow(const std::string& root, const std::string& path) {
  return Logged(platform::OpenBeneath(root, path, O_RDONLY | O_NONBLOCK), path);
}

std::string ContentMD5Below(const std::string& root, const std::string& path) {
  const Beneath file = OpenFileBelow(root, path);
  const std::optional<std::string> md5 = file.Ok() ? base::MD5OfOpenFile(file.fd.Get()) : std::nullopt;
  // A failed open or read gives the digest of no bytes, never an empty string.
  return md5.value_or(std::string(base::kEmptyContentMD5));
}

Beneath MakeFoldersBelow(const std::string& root, const std::string& path) {
  return Logged(platform::MakeFoldersBeneath(root, path), path);
}

bool RenameOnDisk(const std::string& root, const std::string& old_path, const std::string& new_path) {
  const EntryIn from = EntryBelow(root, old_path);
  if (!from.folder.Ok()) return false;
  const EntryIn to = EntryBelow(root, new_path);
  // The target's folder is opened only after the source's succeeded, and both descriptors are
  // still open during the rename.
  return to.folder.Ok() &&
         platform::RenameNoReplace(from.folder.fd.Get(), from.name, to.folder.fd.Get(), to.name) == 0;
}

bool DeleteFileBelow(const std::string& root, const std::string& path) {
  const EntryIn entry = EntryBelow(root, path);
  return entry.folder.Ok() && unlinkat(entry.folder.fd.Get(), entry.name.c_str(), 0) == 0;
}

bool RemoveEmptyFolderBelow(const std::string& root, const std::string& path) {
  const EntryIn entry = EntryBelow(root, path);
  // AT_REMOVEDIR makes unlinkat remove only a directory, and it fails on one that still has
  // entries.
  return entry.folder.Ok() && unlinkat(entry.folder.fd.Get(), entry.name.c_str(), AT_REMOVEDIR) == 0;
}

bool RecycleFolder(const std::string& root, const std::string& path) {
  const EntryIn entry = EntryBelow(root, path);
  // The full path is passed along with the folder descriptor and the name.
  return entry.folder.Ok() && platform::MoveToTrash(entry.folder.fd.Get(), entry.name, path);
}

}  // namespace vh::watch
