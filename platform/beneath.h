#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace vh::platform {

// Why an entry below a root was not reached.
enum class BeneathProblem {
  kNone,
  kLink,      // a symbolic link stands on the way, or is the entry itself: it is never followed
  kNotBelow,  // the name is absolute or has an empty, "." or ".." component, or the path does not
              // lie below the root
  kMissing,   // a component does not exist
  kFailed,    // any other failure; `error` holds its errno
};

// An entry reached below a root: its descriptor, or why there is none.
struct Beneath {
  UniqueFd fd;
  BeneathProblem problem = BeneathProblem::kNone;
  int error = 0;

  bool Ok() const { return fd.Valid(); }
};

// Opens the entry `relative` ("a/b/c"; empty for the root itself) below the folder open at `root`
// with `flags` (O_RDONLY, O_PATH | O_DIRECTORY, O_WRONLY | O_CREAT | O_EXCL, ...; O_NOFOLLOW and
// O_CLOEXEC are added) without following a symbolic link anywhere on the way, the entry itself
// included: openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, otherwise
// OpenBeneathByComponents.
Beneath OpenBeneath(int root, std::string_view relative, int flags, mode_t mode = 0);

// The same, one component at a time: each folder on the way is opened from the one before with
// O_NOFOLLOW | O_DIRECTORY, and a failure is told apart by what the component is.
Beneath OpenBeneathByComponents(int root, std::string_view relative, int flags, mode_t mode = 0);

// Opens the folder `relative` below `root` (O_PATH), first making every folder missing on the
// way (mode 0777 less the umask), one component at a time without following a link.
Beneath MakeFoldersBeneath(int root, std::string_view relative);

// The same with the root given by its path, opened as named (the root may itself lie behind a
// link; nothing below it may), and the entry by its path, the root's own or one below it.
Beneath OpenBeneath(const std::string& root, const std::string& path, int flags, mode_t mode = 0);
Beneath MakeFoldersBeneath(const std::string& root, const std::string& path);

}  // namespace vh::platform
