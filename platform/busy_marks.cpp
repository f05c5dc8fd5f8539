/*
 * Counts references to busy marks per path and mirrors the live marks as empty files in a private
 * folder. BusyMark handles give their reference back through DropReference. AddReference and
 * DropReference update both maps under the mutex and touch a file only when a published name's
 * count moves between zero and one. They call the notifier after unlocking.
 */
#include "platform/busy_marks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/base64.h"
#include "base/codepage.h"
#include "base/digest.h"
#include "base/error_log.h"
#include "platform/private_folder.h"

namespace vh::platform {

std::string PathMutexName(std::string_view path_utf8) {
  return base::MD5Hex(base::Base64Encode(base::Utf8ToAnsi(path_utf8)));
}

BusyMark::BusyMark(BusyMark&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)) {}

BusyMark& BusyMark::operator=(BusyMark&& other) noexcept {
  if (this != &other) {
    // Drops the reference this object held before it takes over the other's; the self check keeps
    // a mark from releasing itself.
    Reset();
    owner_ = std::exchange(other.owner_, nullptr);
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
  }
  return *this;
}

void BusyMark::Reset() {
  // exchange clears owner_ first, so a second Reset, or the destructor after one, drops nothing.
  if (BusyMarks* owner = std::exchange(owner_, nullptr)) owner->DropReference(name_, path_);
}

BusyMarks::BusyMarks(ShellNotifier& notifier, std::string folder)
    : notifier_(notifier), folder_(std::move(folder)) {
  std::string problem;
  folder_fd_ = OpenPrivateFolder(folder_, problem);
  if (!folder_fd_.Valid()) {
    base::WriteErrorLog("BusyMarks", folder_ + " " + problem + ": busy marks are not published");
    return;
  }
  if (!EmptyFolder(folder_fd_.Get()))
    base::WriteErrorLog("BusyMarks", folder_ + ": stale marks could not all be removed");
}

std::optional<BusyMark> BusyMarks::CreateIfAbsent(const std::string& path) {
  std::string name = PathMutexName(path);
  if (!AddReference(name, path, true)) return std::nullopt;
  return BusyMark(this, std::move(name), path);
}

BusyMark BusyMarks::Create(const std::string& path) {
  std::string name = PathMutexName(path);
  AddReference(name, path, false);
  return BusyMark(this, std::move(name), path);
}

bool BusyMarks::Exists(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return references_.contains(path);
}

bool BusyMarks::AddReference(const std::string& name, const std::string& path,
                             bool only_if_absent) {
  bool created = false;
  {
    std::lock_guard lock(mutex_);
    // A new path enters with count 0 and is raised to 1 below; when the path is already present
    // and only_if_absent is set, the map is left as it was.
    auto [it, inserted] = references_.try_emplace(path, 0);
    if (!inserted && only_if_absent) return false;
    ++it->second;
    if (inserted) {
      // Only a path's first reference counts toward its published name, so two paths sharing one
      // name give published_ a count of 2 and the file is created once.
      if (++published_[name] == 1) Publish(name);
      created = true;
    }
  }
  // Outside the lock: the notifier may take its time or look at the marks itself.
  if (created) notifier_.ItemUpdated(path);
  return true;
}

void BusyMarks::DropReference(const std::string& name, const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    auto it = references_.find(path);
    // A path that is not held, or one that still has references after the decrement (for example 2
    // dropping to 1), changes nothing and sends no notification.
    if (it == references_.end() || --it->second > 0) return;
    references_.erase(it);
    auto shared = published_.find(name);
    if (--shared->second == 0) {
      published_.erase(shared);
      Unpublish(name);
    }
  }
  notifier_.ItemUpdated(path);
}

void BusyMarks::Publish(const std::string& name) const {
  if (!folder_fd_.Valid()) return;
  const int fd = openat(folder_fd_.Get(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    base::WriteErrorLog("BusyMarks", folder_ + "/" + name + ": " + std::strerror(errno));
    return;
  }
  close(fd);
}

void BusyMarks::Unpublish(const std::string& name) const {
  if (!folder_fd_.Valid()) return;
  if (unlinkat(folder_fd_.Get(), name.c_str(), 0) != 0 && errno != ENOENT) {
    base::WriteErrorLog("BusyMarks", folder_ + "/" + name + ": " + std::strerror(errno));
  }
}

}  // namespace vh::platform
