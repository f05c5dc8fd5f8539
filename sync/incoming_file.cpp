/*
 * Gathers one download in a temporary file opened beside its target through the folder's
 * descriptor, digesting each byte appended. The file is then either renamed onto the target or
 * unlinked. Open must succeed before Append, CopyFrom or MoveOnto. Discard, also run by Open and
 * the destructor, resets the digest.
 */
#include "sync/incoming_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "watch/backup_entries.h"

namespace vh::sync {
namespace {

constexpr int kTempNameAttempts = 8;
constexpr std::size_t kCopyChunk = 1 << 20;

}  // namespace

IncomingFile::IncomingFile(std::string root, std::string folder)
    : root_(std::move(root)), folder_(std::move(folder)) {}

IncomingFile::~IncomingFile() { Discard(); }

bool IncomingFile::Open(bool make_folder) {
  Discard();
  // The folder descriptor survives Discard, so a later Open reuses the folder reached first
  // instead of resolving the path again.
  if (!folder_fd_.Valid()) {
    folder_fd_ = std::move(make_folder ? watch::MakeFoldersBelow(root_, folder_).fd
                                       : watch::OpenFolderBelow(root_, folder_).fd);
    if (!folder_fd_.Valid()) return false;
  }
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    std::string name = base::NameOf(base::TemporaryNameIn(folder_, "download"));
    fd_.Reset(openat(folder_fd_.Get(), name.c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd_.Valid()) {
      name_ = std::move(name);
      return true;
    }
    // Only a name clash earns another random name; any other error ends Open, and so do 8 clashes
    // in a row.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool IncomingFile::Append(std::string_view bytes) {
  if (!fd_.Valid()) return false;
  digest_->Update(bytes);
  while (!bytes.empty()) {
    const ssize_t written = write(fd_.Get(), bytes.data(), bytes.size());
    // A write cut short by a signal is retried. A partial write drops the bytes already written
    // and loops for the rest.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool IncomingFile::CopyFrom(int source_fd) {
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const ssize_t got = read(source_fd, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || !Append({buffer.data(), static_cast<std::size_t>(got)})) return false;
  }
}

bool IncomingFile::MoveOnto(const std::string& target) {
  // Flushed before the rename, so the target name is given to content already on disk.
  if (!fd_.Valid() || fsync(fd_.Get()) != 0) return false;
  const platform::UniqueFd into = std::move(watch::OpenFolderBelow(root_, base::ParentOf(target)).fd);
  if (!into.Valid() ||
      renameat(folder_fd_.Get(), name_.c_str(), into.Get(), base::NameOf(target).c_str()) != 0)
    return false;
  // Clearing the name first keeps Discard, and so the destructor, from unlinking the file now
  // sitting at the target.
  name_.clear();
  fd_.Reset();
  return true;
}

void IncomingFile::Discard() {
  fd_.Reset();
  if (!name_.empty()) unlinkat(folder_fd_.Get(), name_.c_str(), 0);
  name_.clear();
  digest_ = std::make_unique<base::MD5Stream>();
}

}  // namespace vh::sync
