#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "watch/file_change.h"
#include "watch/inotify_tree.h"

namespace vh::watch {

// Reports every change under a folder tree as added, removed, modified or renamed, with full
// paths, on the owner's main thread. A worker thread reads the changes from inotify (one watch
// per folder, new folders watched as they appear) and queues them; the owner delivers them.
//
// Setters may be called from any thread; WatchedDir() is for the thread that sets it.
class TFileSystemWatcher {
 public:
  using LostMethod = std::function<void(const std::string& dir)>;

  // `wake_main` is called from the worker thread whenever changes wait; the owner then calls
  // DeliverPending() on its main thread. It must only post (a message, a notification): the
  // setters wait for the worker thread while holding the watcher's lock. `add_watch` replaces
  // inotify_add_watch (tests).
  explicit TFileSystemWatcher(std::function<void()> wake_main, AddWatchFunction add_watch = {});
  ~TFileSystemWatcher();  // stops and joins the worker thread
  TFileSystemWatcher(const TFileSystemWatcher&) = delete;
  TFileSystemWatcher& operator=(const TFileSystemWatcher&) = delete;

  // A trailing "/" is dropped. Empty (the default) watches nothing.
  void SetWatchedDir(const std::string& dir);
  const std::string& WatchedDir() const { return watched_dir_; }
  void SetWatchSubTree(bool watch_sub_tree);  // default true
  bool WatchSubTree() const;
  // Watching runs while Actived is true and a callback is assigned.
  void SetOnChange(TFileDealMethod on_change);
  // Called (from DeliverPending) when changes under WatchedDir were lost: the kernel's queue
  // overflowed, or a folder could not be watched (watch limit, kernel memory). The owner
  // rescans the folder then.
  void SetOnLost(LostMethod on_lost);
  // Called (from DeliverPending) once the watched folder itself was deleted or moved away,
  // after the changes reported before it: watching has ended, and nothing under the folder's
  // old path is reported any more.
  void SetOnRootGone(LostMethod on_root_gone);
  // How long a file written and left open must go unwritten before it is reported modified
  // (a few seconds unless set).
  void SetWriteSettleTime(std::chrono::milliseconds settle);
  // Deactivating ends watching: changes made while inactive are never reported. Activating
  // watches the tree anew. Changes made before a deactivation are still delivered.
  void SetActived(bool actived);
  bool Actived() const;

  // Main thread: calls OnChange (or OnLost) for everything queued so far, in order.
  void DeliverPending();

 private:
  class Session;
  enum class Trouble { kNone, kLost, kRootGone };
  struct Delivery {
    std::optional<FileChange> change;  // none: the trouble of `dir`
    Trouble trouble = Trouble::kNone;
    std::string dir;
  };

  void Restart();
  void Reconcile();
  void Queue(std::vector<FileChange> changes, Trouble trouble, const std::string& dir);

  const std::function<void()> wake_main_;
  const AddWatchFunction add_watch_;

  mutable std::mutex control_mutex_;  // the options, the callbacks and the session
  std::string watched_dir_;
  bool watch_sub_tree_ = true;
  bool actived_ = false;
  TFileDealMethod on_change_;
  LostMethod on_lost_;
  LostMethod on_root_gone_;
  std::chrono::milliseconds write_settle_ = InotifyTree::kWriteSettleTime;
  std::unique_ptr<Session> session_;

  std::mutex queue_mutex_;
  std::deque<Delivery> queue_;
};

}  // namespace vh::watch
