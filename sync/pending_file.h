#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace vh::sync {

// The content of a download being gathered: a file beside the target, named so that the
// directory watcher and reconciliation ignore it ("~" ... ".tmp"), removed unless it was moved
// into place. It is made, read, moved and removed through its folder's descriptor, reached from
// the backup folder's root `root` without following a link: a folder renamed meanwhile neither
// keeps it nor lets it land under the old path, and no link leads it anywhere else.
class PendingFile {
 public:
  PendingFile(std::string root, const std::string& folder);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& Path() const { return path_; }
  // Makes the folder, with those missing above it, unless it is there already.
  bool MakeFolder();
  void Discard();
  // Moves the file onto `target` (replacing it), whose folder is reached afresh.
  bool MoveOnto(const std::string& target);
  bool CreateEmpty();
  // Copies the content of the file `source`, read below its own backup folder `source_root`.
  bool CopyFrom(const std::string& source_root, const std::string& source);
  bool Holds(const std::string& s3fileid);

 private:
  // The folder's descriptor: taken when the file is set up if the folder is there, else once it
  // is; -1 while it cannot be reached.
  int Folder();

  std::string root_, folder_, path_, name_;
  platform::UniqueFd folder_fd_;
};

}  // namespace vh::sync
