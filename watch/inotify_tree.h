#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "watch/file_change.h"

namespace vh::watch {

// inotify_add_watch's contract: a watch descriptor, or -1 with errno set. Replaceable so that
// tests can reach the kernel's watch limit without changing system settings.
using AddWatchFunction =
    std::function<int(int inotify_fd, const std::string& path, std::uint32_t mask)>;
AddWatchFunction SystemAddWatch();

// The watches of one folder tree on one inotify instance (one watch per folder) and the
// translation of its records into changes with full paths. Used by one thread only.
class InotifyTree {
 public:
  using Clock = std::chrono::steady_clock;

  // How long the old-name half of a rename waits for its new-name half before it counts as a
  // move out of the tree. Both halves are queued by the same rename call, so the second one is
  // normally in the same read; the wait covers a read that fell between them or a cookie whose
  // other half went to another inotify instance.
  static constexpr std::chrono::milliseconds kMovePairingWindow{50};
  // How long a file written without being closed (a log, a database) must stay unwritten before
  // it is reported modified. A file closed after writing is reported at its close.
  static constexpr std::chrono::milliseconds kWriteSettleTime{3000};

  InotifyTree(int inotify_fd, std::string root, bool sub_tree, AddWatchFunction add_watch,
              std::chrono::milliseconds write_settle = kWriteSettleTime);

  // Watches the root (and, for a sub-tree, every folder below it) without reporting anything.
  // A root that does not exist is watched silently never.
  void WatchAll();
  // Translates records exactly as read() returned them.
  void HandleRecords(const char* data, std::size_t size, Clock::time_point now);
  // Old names whose new name did not come within the window (every one when `all`) are taken
  // as moved out of the tree: reported removed, their folders' watches dropped.
  void ExpireMoves(Clock::time_point now, bool all);
  // Files written and still open whose writes have settled (every one when `all`) are reported
  // modified.
  void ExpireWrites(Clock::time_point now, bool all);
  // When the oldest unpaired old name or unsettled write expires; nullopt when none waits.
  std::optional<Clock::time_point> NextExpiry() const;
  // Changes ready for delivery in the order they happened. An unpaired old name holds back
  // everything after it, so that a later change of the same path cannot overtake it.
  std::vector<FileChange> TakeReady();
  // True (once per occurrence) when changes were lost since the last call: the kernel's queue
  // overflowed, or folders could not be watched (watch limit, kernel memory). Logs the
  // occurrence in one line.
  bool TakeLost();
  // True once the watched folder itself was deleted or moved away: nothing is watched any more.
  bool RootGone() const { return root_gone_; }
  std::size_t WatchCount() const { return folders_.size(); }
  const std::string& Root() const { return root_; }

 private:
  struct Slot {
    FileChange change;
    bool empty = false;       // resolved to nothing
    bool waiting = false;     // an old name waiting for its new name
    std::uint32_t cookie = 0;
    std::string old_relative;
    bool is_folder = false;
    bool old_name_valid = false;
    Clock::time_point expiry;
  };

  void HandleEvent(int wd, std::uint32_t mask, std::uint32_t cookie,
                   std::string_view name, Clock::time_point now);
  void MovedTo(std::uint32_t cookie, const std::string& relative, bool is_folder, bool valid);
  void FolderMoved(const std::string& folder);
  void RootLost(const char* how);
  void ResolveAsMovedOut(Slot& slot);
  bool AddWatch(const std::string& relative);
  void AddTree(const std::string& relative, bool report);
  void RenameFolders(const std::string& old_relative, const std::string& new_relative);
  void DropFolders(const std::string& relative);
  void DropAll();
  void Emit(TFileOperation operation, const std::string& relative);
  std::string FullPath(const std::string& relative) const;
  std::string ReportedPath(const std::string& relative) const;
  void LogBadName(const std::string& relative);

  int fd_;
  std::string root_;
  bool sub_tree_;
  AddWatchFunction add_watch_;
  std::chrono::milliseconds write_settle_;
  std::unordered_map<int, std::string> folders_;  // watch descriptor -> path relative to root
  std::unordered_map<std::string, Clock::time_point> unsettled_;  // written, not closed: until
  std::deque<Slot> slots_;
  std::unordered_set<std::string> logged_bad_names_;
  bool overflowed_ = false;
  bool root_gone_ = false;
  std::size_t unwatched_count_ = 0;
  std::string first_unwatched_;
  int first_unwatched_error_ = 0;
};

}  // namespace vh::watch
