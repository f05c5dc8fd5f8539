#include "watch/directory_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/error_log.h"

namespace vh::watch {
namespace {

constexpr std::string_view kLogTag = "DirectoryWatcher";
constexpr std::size_t kReadBufferSize = 64 * 1024;
// Bounds the final read at a stop, in case another process keeps changing the tree.
constexpr int kMaxDrainReads = 64;

std::string ErrorText(int error) { return std::generic_category().message(error); }

// poll()'s timeout until `expiry`, rounded up so that an expiry never spins at 0 ms.
int TimeoutUntil(std::optional<InotifyTree::Clock::time_point> expiry) {
  if (!expiry) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      *expiry - InotifyTree::Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

// One activation: an inotify instance with the tree's watches and the thread reading it.
class TFileSystemWatcher::Session {
 public:
  using Sink = std::function<void(std::vector<FileChange>, Trouble)>;

  Session(const std::string& root, bool sub_tree, AddWatchFunction add_watch,
          std::chrono::milliseconds write_settle, Sink sink)
      : inotify_fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        wake_fd_(eventfd(0, EFD_CLOEXEC)),
        tree_(inotify_fd_, root, sub_tree, std::move(add_watch), write_settle),
        sink_(std::move(sink)) {
    if (inotify_fd_ < 0 || wake_fd_ < 0) {
      base::WriteErrorLog(kLogTag, "cannot watch " + root + ": " + ErrorText(errno));
    } else {
      tree_.WatchAll();  // before returning, so that every later change is seen
    }
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }

  ~Session() {
    thread_.request_stop();
    thread_.join();
    if (inotify_fd_ >= 0) close(inotify_fd_);
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

 private:
  // The owner is woken from this thread only, never from the one that activates.
  void Run(std::stop_token stop) {
    if (inotify_fd_ < 0 || wake_fd_ < 0) {
      sink_({}, Trouble::kLost);  // nothing is watched: only a rescan finds the changes
      return;
    }
    Publish();  // folders that could not be watched
    const std::stop_callback wake(stop, [this] {
      const std::uint64_t one = 1;
      if (write(wake_fd_, &one, sizeof one) < 0) {
        // The counter cannot overflow with one write per stop; nothing else can fail here.
      }
    });
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    bool failed = false;
    while (!stop.stop_requested() && !tree_.RootGone()) {
      const int ready = poll(fds, 2, TimeoutUntil(tree_.NextExpiry()));
      if (ready < 0 && errno == EINTR) continue;
      // An error state would make every later poll return at once: end rather than spin.
      if (ready < 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        base::WriteErrorLog(kLogTag, tree_.Root() + ": waiting for changes failed: " +
                                          ErrorText(ready < 0 ? errno : EIO));
        failed = true;
        break;
      }
      if (fds[1].revents != 0) break;
      if ((fds[0].revents & POLLIN) != 0) ReadOnce();
      tree_.ExpireMoves(InotifyTree::Clock::now(), false);
      tree_.ExpireWrites(InotifyTree::Clock::now(), false);
      Publish();
    }
    // Whatever the kernel queued before the stop happened while watching was on.
    for (int reads = 0; reads < kMaxDrainReads && ReadOnce(); ++reads) {
    }
    tree_.ExpireMoves(InotifyTree::Clock::now(), true);
    tree_.ExpireWrites(InotifyTree::Clock::now(), true);
    Publish();
    // Nothing more is reported until watching starts anew.
    if (tree_.RootGone()) {
      sink_({}, Trouble::kRootGone);
    } else if (failed) {
      sink_({}, Trouble::kLost);
    }
  }

  // One read of the non-blocking descriptor; false when nothing was waiting.
  bool ReadOnce() {
    const ssize_t size = read(inotify_fd_, buffer_, sizeof buffer_);
    if (size <= 0) return false;
    tree_.HandleRecords(buffer_, static_cast<std::size_t>(size), InotifyTree::Clock::now());
    return true;
  }

  void Publish() {
    std::vector<FileChange> ready = tree_.TakeReady();
    const bool lost = tree_.TakeLost();
    if (!ready.empty() || lost) sink_(std::move(ready), lost ? Trouble::kLost : Trouble::kNone);
  }

  const int inotify_fd_;
  const int wake_fd_;
  InotifyTree tree_;
  Sink sink_;
  alignas(inotify_event) char buffer_[kReadBufferSize];
  std::jthread thread_;  // last: it uses everything above
};

TFileSystemWatcher::TFileSystemWatcher(std::function<void()> wake_main,
                                       AddWatchFunction add_watch)
    : wake_main_(std::move(wake_main)), add_watch_(std::move(add_watch)) {}

TFileSystemWatcher::~TFileSystemWatcher() {
  const std::lock_guard lock(control_mutex_);
  session_.reset();
}

void TFileSystemWatcher::SetWatchedDir(const std::string& dir) {
  std::string normalised = dir;
  while (normalised.size() > 1 && normalised.back() == '/') normalised.pop_back();
  const std::lock_guard lock(control_mutex_);
  if (normalised == watched_dir_) return;  // Linux names differ by case
  watched_dir_ = std::move(normalised);
  Restart();
}

void TFileSystemWatcher::SetWatchSubTree(bool watch_sub_tree) {
  const std::lock_guard lock(control_mutex_);
  if (watch_sub_tree == watch_sub_tree_) return;
  watch_sub_tree_ = watch_sub_tree;
  Restart();
}

bool TFileSystemWatcher::WatchSubTree() const {
  const std::lock_guard lock(control_mutex_);
  return watch_sub_tree_;
}

void TFileSystemWatcher::SetOnChange(TFileDealMethod on_change) {
  const std::lock_guard lock(control_mutex_);
  on_change_ = std::move(on_change);
  Reconcile();
}

void TFileSystemWatcher::SetOnLost(LostMethod on_lost) {
  const std::lock_guard lock(control_mutex_);
  on_lost_ = std::move(on_lost);
}

void TFileSystemWatcher::SetOnRootGone(LostMethod on_root_gone) {
  const std::lock_guard lock(control_mutex_);
  on_root_gone_ = std::move(on_root_gone);
}

void TFileSystemWatcher::SetWriteSettleTime(std::chrono::milliseconds settle) {
  const std::lock_guard lock(control_mutex_);
  if (settle == write_settle_) return;
  write_settle_ = settle;
  Restart();
}

void TFileSystemWatcher::SetActived(bool actived) {
  const std::lock_guard lock(control_mutex_);
  if (actived == actived_) return;
  actived_ = actived;
  Reconcile();
}

bool TFileSystemWatcher::Actived() const {
  const std::lock_guard lock(control_mutex_);
  return actived_;
}

void TFileSystemWatcher::DeliverPending() {
  std::deque<Delivery> batch;
  {
    const std::lock_guard lock(queue_mutex_);
    batch.swap(queue_);
  }
  TFileDealMethod on_change;
  LostMethod on_lost, on_root_gone;
  {
    const std::lock_guard lock(control_mutex_);
    on_change = on_change_;
    on_lost = on_lost_;
    on_root_gone = on_root_gone_;
  }
  // The callbacks run without a lock held, so they may change the watcher's options.
  for (const Delivery& delivery : batch) {
    if (delivery.change) {
      if (on_change) on_change(delivery.change->operation, delivery.change->name1,
                               delivery.change->name2);
    } else if (delivery.trouble == Trouble::kRootGone) {
      if (on_root_gone) on_root_gone(delivery.dir);
    } else if (on_lost) {
      on_lost(delivery.dir);
    }
  }
}

// Options changed: the watches are built anew for them.
void TFileSystemWatcher::Restart() {
  session_.reset();
  Reconcile();
}

void TFileSystemWatcher::Reconcile() {
  const bool wanted = actived_ && on_change_ && !watched_dir_.empty();
  if (!wanted) {
    session_.reset();
  } else if (!session_) {
    session_ = std::make_unique<Session>(
        watched_dir_, watch_sub_tree_, add_watch_, write_settle_,
        [this, dir = watched_dir_](std::vector<FileChange> changes, Trouble trouble) {
          Queue(std::move(changes), trouble, dir);
        });
  }
}

void TFileSystemWatcher::Queue(std::vector<FileChange> changes, Trouble trouble,
                               const std::string& dir) {
  {
    const std::lock_guard lock(queue_mutex_);
    for (FileChange& change : changes) queue_.push_back(Delivery{std::move(change), Trouble::kNone, ""});
    if (trouble != Trouble::kNone) queue_.push_back(Delivery{std::nullopt, trouble, dir});
  }
  if (wake_main_) wake_main_();
}

}  // namespace vh::watch
