#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/digest.h"
#include "platform/unique_fd.h"

namespace vh::sync {

// The content of one download while it is gathered: one file beside the target, under a random
// name that the directory watcher and reconciliation pass over ("~vh" ... ".tmp"), made with
// O_EXCL and digested as it is written. It is made, moved and removed through its folder's
// descriptor, reached from `root` (a backup folder's root, or a folder the user chose) without
// following a link: a folder renamed meanwhile neither keeps it nor lets it land under the old
// path. Removed unless it was moved into place.
class IncomingFile {
 public:
  IncomingFile(std::string root, std::string folder);
  ~IncomingFile();
  IncomingFile(const IncomingFile&) = delete;
  IncomingFile& operator=(const IncomingFile&) = delete;

  // Makes the file, and first its folder with those missing above it when `make_folder`; false
  // when the folder cannot be reached (or made), or the file cannot be made.
  bool Open(bool make_folder);
  bool IsOpen() const { return fd_.Valid(); }
  // False when the bytes cannot all be written; errno tells why (ENOSPC: the disk is full).
  bool Append(std::string_view bytes);
  // Appends the whole content of the regular file open at `source_fd`.
  bool CopyFrom(int source_fd);
  // MD5 of what was appended: the content identity it is placed under.
  std::string Digest() const { return digest_->HexDigest(); }
  // Writes the file out and moves it onto `target` (replacing it), whose folder is reached
  // afresh from the root.
  bool MoveOnto(const std::string& target);
  // Removes the file; Open starts a new one.
  void Discard();

 private:
  std::string root_, folder_, name_;
  platform::UniqueFd folder_fd_, fd_;
  std::unique_ptr<base::MD5Stream> digest_ = std::make_unique<base::MD5Stream>();
};

}  // namespace vh::sync
