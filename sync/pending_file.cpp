/*
 * Gathers a download in a temporary file, and every operation on it goes through a descriptor of
 * its folder opened beneath the backup root. That descriptor is taken in the constructor when the
 * folder exists, else later by Folder() or MakeFolder(), and each operation returns false while it
 * is -1. The destructor always calls Discard, so after a successful MoveOnto the unlink finds no
 * such name and does nothing.
 */
#include "sync/pending_file.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>

#include "base/digest.h"
#include "base/paths.h"
#include "platform/beneath.h"
#include "watch/backup_entries.h"

namespace vh::sync {
namespace {

// O_NOFOLLOW refuses a link placed under the temporary name, and O_TRUNC empties a leftover file
// of that name.
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;

platform::UniqueFd FolderBelow(const std::string& root, const std::string& folder) {
  return std::move(platform::OpenBeneath(root, folder, O_PATH | O_DIRECTORY).fd);
}

bool CopyBytes(int from, int to) {
  for (;;) {
    // With no offset pointer, sendfile advances the source's own offset; each call sends at most 1
    // << 30 bytes, a return of 0 marks the end of the source, and EINTR simply loops again.
    const ssize_t sent = sendfile(to, from, nullptr, 1 << 30);
    if (sent == 0) return true;
    if (sent < 0 && errno != EINTR) return false;
  }
}

}  // namespace

PendingFile::PendingFile(std::string root, const std::string& folder)
    : root_(std::move(root)),
      folder_(folder),
      path_(base::TemporaryNameIn(folder)),
      name_(base::NameOf(path_)),
      folder_fd_(FolderBelow(root_, folder_)) {}

PendingFile::~PendingFile() { Discard(); }

int PendingFile::Folder() {
  if (!folder_fd_.Valid()) folder_fd_ = FolderBelow(root_, folder_);
  return folder_fd_.Get();
}

bool PendingFile::MakeFolder() {
  if (!folder_fd_.Valid()) folder_fd_ = std::move(watch::MakeFoldersBelow(root_, folder_).fd);
  return folder_fd_.Valid();
}

void PendingFile::Discard() {
  if (Folder() >= 0) unlinkat(Folder(), name_.c_str(), 0);
}

bool PendingFile::MoveOnto(const std::string& target) {
  const platform::UniqueFd into = FolderBelow(root_, base::ParentOf(target));
  return Folder() >= 0 && into.Valid() &&
         renameat(Folder(), name_.c_str(), into.Get(), base::NameOf(target).c_str()) == 0;
}

bool PendingFile::CreateEmpty() {
  if (Folder() < 0) return false;
  const int fd = openat(Folder(), name_.c_str(), kWriteFlags, 0666);
  return fd >= 0 && close(fd) == 0;
}

bool PendingFile::CopyFrom(const std::string& source_root, const std::string& source) {
  const platform::Beneath from = watch::OpenFileBelow(source_root, source);
  if (!from.Ok() || Folder() < 0) return false;
  const platform::UniqueFd to(openat(Folder(), name_.c_str(), kWriteFlags, 0666));
  return to.Valid() && CopyBytes(from.fd.Get(), to.Get());
}

bool PendingFile::Holds(const std::string& s3fileid) {
  if (Folder() < 0) return false;
  const platform::UniqueFd file(openat(Folder(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return file.Valid() && base::MD5OfOpenFile(file.Get()) == s3fileid;
}

}  // namespace vh::sync
