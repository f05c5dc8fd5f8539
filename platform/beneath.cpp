#include "platform/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/paths.h"

namespace vh::platform {
namespace {

// Set once openat2 is answered with ENOSYS: a kernel before 5.6, or a sandbox that hides it.
std::atomic<bool> openat2_missing{false};

Beneath Refused(BeneathProblem problem, int error = 0) {
  Beneath result;
  result.problem = problem;
  result.error = error;
  return result;
}

// Why opening `name` in `folder` failed with `error`. O_NOFOLLOW fails on a link with ELOOP, or
// with ENOTDIR when a folder was asked for, so the entry itself tells a link apart.
Beneath FailureAt(int error, int folder, const std::string& name) {
  if (error == ENOENT) return Refused(BeneathProblem::kMissing, error);
  struct stat info {};
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
    return Refused(BeneathProblem::kLink, error);
  return Refused(BeneathProblem::kFailed, error);
}

// A descriptor that was opened. O_PATH | O_NOFOLLOW opens a link itself rather than failing.
Beneath Reached(int fd) {
  Beneath result;
  result.fd.Reset(fd);
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISLNK(info.st_mode)) return Refused(BeneathProblem::kLink, ELOOP);
  return result;
}

// The entry names of `relative`, or nothing when one could lead out of the root.
std::optional<std::vector<std::string>> NamesOf(std::string_view relative) {
  std::vector<std::string> names;
  if (!relative.empty() && !base::SplitIntoEntryNames(relative, names)) return std::nullopt;
  return names;
}

// Opens the entries one after the other, each from the folder before; with `make`, a missing
// one is made as a folder first.
Beneath Walk(int root, const std::vector<std::string>& names, int flags, mode_t mode, bool make) {
  if (names.empty()) {
    const int fd = openat(root, ".", flags | O_CLOEXEC, mode);
    return fd >= 0 ? Reached(fd) : Refused(BeneathProblem::kFailed, errno);
  }
  UniqueFd folder;
  int at = root;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const char* name = names[i].c_str();
    const int open_flags = (last ? flags : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(at, name, open_flags, mode);
    if (fd < 0 && errno == ENOENT && make) {
      if (mkdirat(at, name, 0777) != 0 && errno != EEXIST) return FailureAt(errno, at, names[i]);
      fd = openat(at, name, open_flags, mode);
    }
    if (fd < 0) return FailureAt(errno, at, names[i]);
    Beneath step = Reached(fd);
    if (!step.Ok() || last) return step;
    folder = std::move(step.fd);
    at = folder.Get();
  }
  return Refused(BeneathProblem::kFailed, EINVAL);  // not reached: the last name returns
}

std::optional<int> OpenAt2(int root, std::string_view relative, int flags, mode_t mode) {
  if (openat2_missing.load(std::memory_order_relaxed)) return std::nullopt;
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) how.mode = mode;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  const std::string path = relative.empty() ? "." : std::string(relative);
  const long fd = syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) {
    openat2_missing.store(true, std::memory_order_relaxed);
    return std::nullopt;
  }
  return static_cast<int>(fd);
}

// The root by its path and the entry's path relative to it.
struct RootAndEntry {
  UniqueFd root;
  std::string relative;
};

std::optional<RootAndEntry> Split(const std::string& root, const std::string& path, Beneath& failure) {
  std::optional<std::string> relative = base::RelativeTo(root, path);
  if (!relative) {
    failure = Refused(BeneathProblem::kNotBelow);
    return std::nullopt;
  }
  UniqueFd root_fd(open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root_fd.Valid()) {
    failure = Refused(errno == ENOENT ? BeneathProblem::kMissing : BeneathProblem::kFailed, errno);
    return std::nullopt;
  }
  return RootAndEntry{std::move(root_fd), std::move(*relative)};
}

}  // namespace

Beneath OpenBeneath(int root, std::string_view relative, int flags, mode_t mode) {
  const auto names = NamesOf(relative);
  if (!names) return Refused(BeneathProblem::kNotBelow);
  const std::optional<int> fd = OpenAt2(root, relative, flags, mode);
  if (fd && *fd >= 0) return Reached(*fd);
  // A refusal is looked at again one component at a time, which tells a link from the other
  // reasons (a link asked to be a folder fails with ENOTDIR, like a file on the way).
  return Walk(root, *names, flags, mode, false);
}

Beneath OpenBeneathByComponents(int root, std::string_view relative, int flags, mode_t mode) {
  const auto names = NamesOf(relative);
  if (!names) return Refused(BeneathProblem::kNotBelow);
  return Walk(root, *names, flags, mode, false);
}

Beneath MakeFoldersBeneath(int root, std::string_view relative) {
  const auto names = NamesOf(relative);
  if (!names) return Refused(BeneathProblem::kNotBelow);
  return Walk(root, *names, O_PATH | O_DIRECTORY, 0, true);
}

Beneath OpenBeneath(const std::string& root, const std::string& path, int flags, mode_t mode) {
  Beneath failure;
  const std::optional<RootAndEntry> split = Split(root, path, failure);
  return split ? OpenBeneath(split->root.Get(), split->relative, flags, mode) : std::move(failure);
}

Beneath MakeFoldersBeneath(const std::string& root, const std::string& path) {
  Beneath failure;
  const std::optional<RootAndEntry> split = Split(root, path, failure);
  return split ? MakeFoldersBeneath(split->root.Get(), split->relative) : std::move(failure);
}

}  // namespace vh::platform
