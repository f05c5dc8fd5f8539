#include "watch/inotify_tree.h"

#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/error_log.h"
#include "watch/folder_entries.h"
#include "base/paths.h"

namespace vh::watch {
namespace {

constexpr std::string_view kLogTag = "DirectoryWatcher";
constexpr std::size_t kMaxLoggedBadNames = 4096;

// Attribute changes count as modifications (permissions, times). Links are never followed;
// IN_ONLYDIR keeps a folder swapped for a file between listing and watching from being watched.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                     IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB |
                                     IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

std::string JoinRelative(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

bool IsAtOrBelow(const std::string& relative, const std::string& folder) {
  return relative == folder ||
         (relative.size() > folder.size() && relative.starts_with(folder) &&
          relative[folder.size()] == '/');
}

// Leading and trailing blanks and control characters are not part of a reported name.
std::string_view TrimBlanksAndControls(std::string_view text) {
  const auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

}  // namespace

AddWatchFunction SystemAddWatch() {
  return [](int inotify_fd, const std::string& path, std::uint32_t mask) {
    return inotify_add_watch(inotify_fd, path.c_str(), mask);
  };
}

InotifyTree::InotifyTree(int inotify_fd, std::string root, bool sub_tree,
                         AddWatchFunction add_watch, std::chrono::milliseconds write_settle)
    : fd_(inotify_fd),
      root_(std::move(root)),
      sub_tree_(sub_tree),
      add_watch_(add_watch ? std::move(add_watch) : SystemAddWatch()),
      write_settle_(write_settle) {}

void InotifyTree::WatchAll() {
  if (sub_tree_) {
    AddTree("", false);
  } else {
    AddWatch("");
  }
}

void InotifyTree::HandleRecords(const char* data, std::size_t size, Clock::time_point now) {
  std::size_t offset = 0;
  while (offset + sizeof(inotify_event) <= size) {
    inotify_event header{};
    std::memcpy(&header, data + offset, sizeof header);
    const std::size_t name_offset = offset + sizeof header;
    if (name_offset + header.len > size) break;  // cut short: cannot happen with read()
    const char* name = data + name_offset;
    HandleEvent(header.wd, header.mask, header.cookie,
                std::string_view(name, strnlen(name, header.len)), now);
    offset = name_offset + header.len;
  }
}

void InotifyTree::HandleEvent(int wd, std::uint32_t mask, std::uint32_t cookie,
                              std::string_view name, Clock::time_point now) {
  if ((mask & IN_Q_OVERFLOW) != 0) {
    overflowed_ = true;
    return;
  }
  const auto found = folders_.find(wd);
  if (found == folders_.end()) return;  // a watch dropped meanwhile
  if ((mask & IN_IGNORED) != 0) {
    folders_.erase(found);
    return;
  }
  const std::string folder = found->second;  // the map may change below
  if ((mask & IN_MOVE_SELF) != 0) {
    FolderMoved(folder);
    return;
  }
  if ((mask & IN_DELETE_SELF) != 0) {
    if (folder.empty()) RootLost("deleted");
    return;
  }
  if (name.empty()) return;

  const std::string relative = JoinRelative(folder, name);
  const bool is_folder = (mask & IN_ISDIR) != 0;
  const bool valid = base::IsValidUtf8(name);
  if ((mask & (IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE)) != 0) unsettled_.erase(relative);
  if ((mask & IN_MOVED_FROM) != 0) {
    Slot& slot = slots_.emplace_back();
    slot.waiting = true;
    slot.cookie = cookie;
    slot.old_relative = relative;
    slot.is_folder = is_folder;
    slot.old_name_valid = valid;
    slot.expiry = now + kMovePairingWindow;
    return;
  }
  if ((mask & IN_MOVED_TO) != 0) {
    MovedTo(cookie, relative, is_folder, valid);
    return;
  }
  if (!valid) {
    LogBadName(relative);
    return;
  }
  if ((mask & IN_CREATE) != 0) {
    Emit(TFileOperation::foAdded, relative);
    if (is_folder && sub_tree_) AddTree(relative, true);
  } else if ((mask & IN_MODIFY) != 0) {
    if (!is_folder) unsettled_[relative] = now + write_settle_;  // reported once writes settle
  } else if ((mask & IN_DELETE) != 0) {
    Emit(TFileOperation::foRemoved, relative);  // its watch goes with IN_IGNORED
  } else if ((mask & (IN_CLOSE_WRITE | IN_ATTRIB)) != 0 && !is_folder) {
    Emit(TFileOperation::foModified, relative);
  }
}

void InotifyTree::MovedTo(std::uint32_t cookie, const std::string& relative, bool is_folder,
                          bool valid) {
  const auto pair = std::find_if(slots_.begin(), slots_.end(), [cookie](const Slot& slot) {
    return slot.waiting && slot.cookie == cookie;
  });
  if (pair == slots_.end() || !pair->old_name_valid) {
    // Moved in from outside the tree, or from a name that could not be reported.
    if (pair != slots_.end()) {
      pair->waiting = false;
      pair->empty = true;
    }
    if (!valid) {
      LogBadName(relative);
      return;
    }
    Emit(TFileOperation::foAdded, relative);
    if (is_folder && sub_tree_) AddTree(relative, true);
    return;
  }
  if (!valid) {  // renamed to a name that cannot be reported: gone as far as anyone can tell
    LogBadName(relative);
    ResolveAsMovedOut(*pair);
    return;
  }
  pair->waiting = false;
  pair->change = {TFileOperation::foRenamed, ReportedPath(pair->old_relative),
                  ReportedPath(relative)};
  if (is_folder && sub_tree_) RenameFolders(pair->old_relative, relative);
}

// A rename queues the old name, then the new name, then the moved folder's own record. So a
// folder whose own record comes while its old name still waits has left the tree: no need to
// wait out the window, during which its records would carry paths that are no longer there.
// A root moved away leaves no path under which its changes could be reported.
void InotifyTree::FolderMoved(const std::string& folder) {
  if (folder.empty()) {
    RootLost("moved away");
    return;
  }
  for (Slot& slot : slots_) {
    if (slot.waiting && slot.is_folder && slot.old_relative == folder) ResolveAsMovedOut(slot);
  }
}

void InotifyTree::RootLost(const char* how) {
  base::WriteErrorLog(kLogTag, root_ + ": the watched folder was " + how);
  root_gone_ = true;
  unsettled_.clear();
  DropAll();
}

void InotifyTree::ResolveAsMovedOut(Slot& slot) {
  slot.waiting = false;
  if (!slot.old_name_valid) {
    slot.empty = true;
    return;
  }
  slot.change = {TFileOperation::foRemoved, ReportedPath(slot.old_relative), ""};
  // A folder moved elsewhere keeps its watches in the kernel; its records would carry paths
  // that no longer exist here.
  if (slot.is_folder) DropFolders(slot.old_relative);
}

void InotifyTree::ExpireMoves(Clock::time_point now, bool all) {
  for (Slot& slot : slots_) {
    if (slot.waiting && (all || slot.expiry <= now)) ResolveAsMovedOut(slot);
  }
}

void InotifyTree::ExpireWrites(Clock::time_point now, bool all) {
  for (auto it = unsettled_.begin(); it != unsettled_.end();) {
    if (all || it->second <= now) {
      Emit(TFileOperation::foModified, it->first);
      it = unsettled_.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<InotifyTree::Clock::time_point> InotifyTree::NextExpiry() const {
  std::optional<Clock::time_point> next;
  for (const Slot& slot : slots_) {
    if (slot.waiting) {
      next = slot.expiry;  // expiries grow along the queue
      break;
    }
  }
  for (const auto& [relative, until] : unsettled_) {
    if (!next || until < *next) next = until;
  }
  return next;
}

std::vector<FileChange> InotifyTree::TakeReady() {
  std::vector<FileChange> ready;
  while (!slots_.empty() && !slots_.front().waiting) {
    if (!slots_.front().empty) ready.push_back(std::move(slots_.front().change));
    slots_.pop_front();
  }
  return ready;
}

bool InotifyTree::TakeLost() {
  bool lost = false;
  if (overflowed_) {
    base::WriteErrorLog(kLogTag, root_ + ": the change queue overflowed, changes were lost");
    overflowed_ = false;
    lost = true;
  }
  if (unwatched_count_ > 0) {
    std::string text = "cannot watch " + first_unwatched_ + ": " + ErrorText(first_unwatched_error_);
    if (unwatched_count_ > 1) {
      text += " (and " + std::to_string(unwatched_count_ - 1) + " more folders)";
    }
    base::WriteErrorLog(kLogTag, text + "; their changes are found by rescanning " + root_);
    unwatched_count_ = 0;
    lost = true;
  }
  return lost;
}

bool InotifyTree::AddWatch(const std::string& relative) {
  const std::string path = FullPath(relative);
  const int wd = add_watch_(fd_, path, kWatchMask);
  if (wd >= 0) {
    folders_[wd] = relative;
    return true;
  }
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) return false;  // gone meanwhile, or never there
  if (error == ENOSPC || error == ENOMEM) {
    if (unwatched_count_++ == 0) {
      first_unwatched_ = path;
      first_unwatched_error_ = error;
    }
    return false;
  }
  base::WriteErrorLog(kLogTag, "cannot watch " + path + ": " + ErrorText(error));
  return false;
}

// The watch comes before the listing, so that an entry made in between is seen at least once.
// Entries already inside a folder that appears produce no records of their own, hence the
// reports; parents are reported before their contents.
void InotifyTree::AddTree(const std::string& relative, bool report) {
  if (!AddWatch(relative) && !report) return;
  ForEachEntry(FullPath(relative), [&](std::string_view name, bool is_folder) {
    const std::string child = JoinRelative(relative, name);
    if (!base::IsValidUtf8(name)) {
      LogBadName(child);
      return;
    }
    if (report) Emit(TFileOperation::foAdded, child);
    if (is_folder) AddTree(child, report);
  });
}

void InotifyTree::RenameFolders(const std::string& old_relative,
                                const std::string& new_relative) {
  for (auto& [wd, relative] : folders_) {
    if (IsAtOrBelow(relative, old_relative)) {
      relative = new_relative + relative.substr(old_relative.size());
    }
  }
}

void InotifyTree::DropFolders(const std::string& relative) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (IsAtOrBelow(it->second, relative)) {
      inotify_rm_watch(fd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyTree::DropAll() {
  for (const auto& [wd, relative] : folders_) inotify_rm_watch(fd_, wd);
  folders_.clear();
}

void InotifyTree::Emit(TFileOperation operation, const std::string& relative) {
  slots_.emplace_back().change = {operation, ReportedPath(relative), ""};
}

std::string InotifyTree::FullPath(const std::string& relative) const {
  return relative.empty() ? root_ : base::JoinPath(root_, relative);
}

// The path below the root is trimmed as a whole; nothing left gives an empty path.
std::string InotifyTree::ReportedPath(const std::string& relative) const {
  const std::string_view trimmed = TrimBlanksAndControls(relative);
  return trimmed.empty() ? std::string() : base::JoinPath(root_, trimmed);
}

// Such names cannot be named to the service; one line per name, naming its folder.
void InotifyTree::LogBadName(const std::string& relative) {
  if (logged_bad_names_.size() >= kMaxLoggedBadNames) logged_bad_names_.clear();
  if (!logged_bad_names_.insert(relative).second) return;
  const auto slash = relative.rfind('/');
  base::WriteErrorLog("NonUtf8Name",
                       FullPath(slash == std::string::npos ? "" : relative.substr(0, slash)));
}

}  // namespace vh::watch
