/*
 * Exercises the inotify-based watcher on real folders. It covers a table of file actions and the
 * changes each must produce, the end of a watch when the root itself goes, deactivation, changing
 * the watched folder, a missing folder, one-level watching, non-UTF-8 names and the kernel's watch
 * limit. The fixture builds the watcher with a wake-up callback that sets a flag under a mutex and
 * signals a condition variable. DeliverUntil calls DeliverPending on the test thread, which runs
 * OnChange there, then sleeps until the next wake-up. ChangesBeforeMarker writes a marker file and
 * waits for its report, so that every earlier change has been delivered.
 */
#include "watch/directory_watcher.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "tests/support/temp_dir.h"

namespace vh::watch {

// Lets gtest print a FileChange as (operation, name1, name2) when a comparison fails.
void PrintTo(const FileChange& change, std::ostream* out) {
  *out << "(" << static_cast<int>(change.operation) << ", \"" << change.name1 << "\", \""
       << change.name2 << "\")";
}

namespace {

namespace fs = std::filesystem;
using enum TFileOperation;
using Op = TFileOperation;

// Short, so that files left open are reported soon.
constexpr std::chrono::milliseconds kSettle{300};

// Files the cases keep open (written, never closed) until the test ends.
std::vector<int>& HeldOpen() {
  // This function-local static is shared by all tests, and TearDown closes and clears it after
  // each one.
  static std::vector<int> fds;
  return fds;
}
void WriteAndKeepOpen(const std::string& path, const std::string& content, int flags) {
  // flags adds O_CREAT for a new file or O_APPEND to add to an existing one. The descriptor is
  // kept open, so the watcher sees writes with no close after them.
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  HeldOpen().push_back(fd);
}

// Real inotify on real folders: "root" is watched, "outside" is a sibling outside the tree.
// Deliveries are waited for on a condition variable fed by the watcher's wake-up call.
class DirectoryWatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir("root");
    dir_.MakeDir("outside");
    base::ConfigureLog(log_path_, false);
  }
  void TearDown() override {
    // The watcher goes first, so closing the held files afterwards reaches no watcher. Logging is
    // then reconfigured with an empty path.
    watcher_.reset();
    for (int fd : HeldOpen()) close(fd);
    HeldOpen().clear();
    base::ConfigureLog("", false);
  }

  std::string Path(const std::string& relative) const {
    // Empty stays empty, so an Expected without name2 compares equal to a change whose name2 is
    // empty.
    return relative.empty() ? std::string() : dir_.PathOf(relative);
  }

  // Every callback is set before SetActived(true) starts watching. add_watch lets a test replace
  // the call that adds each watch.
  void Watch(const std::string& relative, bool sub_tree = true, AddWatchFunction add_watch = {}) {
    watcher_ = std::make_unique<TFileSystemWatcher>(
        [this] {
          // Runs on the watcher's thread and only flags and signals; delivery is left to the test
          // thread.
          const std::lock_guard lock(mutex_);
          woken_ = true;
          woken_cv_.notify_all();
        },
        std::move(add_watch));
    watcher_->SetWatchedDir(Path(relative));
    watcher_->SetWatchSubTree(sub_tree);
    watcher_->SetOnLost([this](const std::string& dir) { lost_.push_back(dir); });
    watcher_->SetOnRootGone([this](const std::string& dir) { gone_.push_back(dir); });
    // kSettle bounds how long a file that was written but not closed waits before it is reported.
    watcher_->SetWriteSettleTime(kSettle);
    watcher_->SetOnChange([this](Op op, const std::string& name1, const std::string& name2) {
      EXPECT_TRUE(std::this_thread::get_id() == main_thread_) << "not on the main thread";
      seen_.push_back({op, name1, name2});
    });
    watcher_->SetActived(true);
  }

  // Delivers on this thread until `done` holds or a few seconds passed.
  bool DeliverUntil(const std::function<bool()>& done) {
    // The deadline is fixed once, so repeated wake-ups cannot stretch the wait past five seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      watcher_->DeliverPending();
      if (done()) return true;
      std::unique_lock lock(mutex_);
      // Returns false on timeout. The flag is cleared under the lock before the next
      // DeliverPending, so a wake-up that arrives during that delivery is kept for the following
      // wait.
      if (!woken_cv_.wait_until(lock, deadline, [this] { return woken_; })) return false;
      woken_ = false;
    }
  }

  // Writes a marker file into `marker_folder` and waits for its report: every change made
  // before it has been delivered by then. Returns those changes, markers left out.
  std::vector<FileChange> ChangesBeforeMarker(const std::string& marker_folder = "root") {
    // Numbered names keep each marker distinct, such as root/.marker1 and then root/.marker2.
    const std::string marker = dir_.WriteFile(
        marker_folder + "/.marker" + std::to_string(++markers_), "");
    const bool arrived = DeliverUntil([&] {
      return std::any_of(seen_.begin(), seen_.end(),
                         [&](const FileChange& c) { return c.name1 == marker; });
    });
    EXPECT_TRUE(arrived) << "the marker was not reported";
    std::vector<FileChange> changes;
    for (const FileChange& change : seen_) {
      // Markers from earlier calls are dropped as well, since every marker name contains
      // "/.marker".
      if (change.name1.find("/.marker") == std::string::npos) changes.push_back(change);
    }
    seen_.clear();
    return changes;
  }

  std::string LogText() const { return test::TempDir::ReadFile(log_path_); }

  test::TempDir dir_;
  test::TempDir log_dir_;
  const std::string log_path_ = log_dir_.PathOf("errors.log");
  const std::thread::id main_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable woken_cv_;
  bool woken_ = false;
  int markers_ = 0;
  std::vector<FileChange> seen_;
  std::vector<std::string> lost_, gone_;
  std::unique_ptr<TFileSystemWatcher> watcher_;  // last: its thread uses the members above
};

// kExact: the changes, in order. kContainsParentsFirst: each change, after its parent's.
// kAfterSettling: the changes, in order, the last of them only once writes have settled.
enum class Match { kExact, kContainsParentsFirst, kAfterSettling };

struct Expected {
  Op op;
  std::string name1;  // relative to the test folder
  // Defaults to empty for operations that name a single path.
  std::string name2 = "";
};

struct ChangeCase {
  const char* name;
  std::function<void(const test::TempDir&)> setup;  // before watching starts
  std::function<void(const test::TempDir&)> act;
  std::vector<Expected> expected;
  Match match = Match::kExact;
};

void Rename(const test::TempDir& dir, const std::string& from, const std::string& to) {
  fs::rename(dir.PathOf(from), dir.PathOf(to));
}

// Each case lists what must arrive before the marker. Creating a file yields Added then Modified,
// a rename within the tree yields one Renamed, and a move across the tree's edge yields only
// Removed or only Added.
const ChangeCase kChangeCases[] = {
    {"CreateFile", {}, [](auto& d) { d.WriteFile("root/a.txt", "a"); },
     {{foAdded, "root/a.txt"}, {foModified, "root/a.txt"}}},
    {"EditFile", [](auto& d) { d.WriteFile("root/a.txt", "a"); },
     [](auto& d) { d.WriteFile("root/a.txt", "b"); }, {{foModified, "root/a.txt"}}},
    {"AttributeChange", [](auto& d) { d.WriteFile("root/a.txt", "a"); },
     [](auto& d) { ASSERT_EQ(chmod(d.PathOf("root/a.txt").c_str(), 0400), 0); },
     {{foModified, "root/a.txt"}}},
    {"DeleteFile", [](auto& d) { d.WriteFile("root/a.txt", "a"); },
     [](auto& d) { fs::remove(d.PathOf("root/a.txt")); }, {{foRemoved, "root/a.txt"}}},
    {"RenameInFolder", [](auto& d) { d.WriteFile("root/a.txt", "a"); },
     [](auto& d) { Rename(d, "root/a.txt", "root/b.txt"); },
     {{foRenamed, "root/a.txt", "root/b.txt"}}},
    {"MoveBetweenSubfolders",
     [](auto& d) {
       // A move between two watched subfolders is paired into one Renamed, not Removed plus Added.
       d.WriteFile("root/x/f.txt", "f");
       d.MakeDir("root/y");
     },
     [](auto& d) { Rename(d, "root/x/f.txt", "root/y/f.txt"); },
     {{foRenamed, "root/x/f.txt", "root/y/f.txt"}}},
    {"MoveFileOutOfTree", [](auto& d) { d.WriteFile("root/a.txt", "a"); },
     [](auto& d) { Rename(d, "root/a.txt", "outside/a.txt"); }, {{foRemoved, "root/a.txt"}}},
    {"MoveFileIn", [](auto& d) { d.WriteFile("outside/a.txt", "a"); },
     [](auto& d) { Rename(d, "outside/a.txt", "root/a.txt"); }, {{foAdded, "root/a.txt"}}},
    {"MoveFolderWithContentIn",
     [](auto& d) {
       // The folder arrives whole by rename, so its content can only be found by scanning it.
       d.WriteFile("outside/d/e/f.txt", "f");
       d.WriteFile("outside/d/g.txt", "g");
     },
     [](auto& d) { Rename(d, "outside/d", "root/d"); },
     {{foAdded, "root/d"}, {foAdded, "root/d/e"}, {foAdded, "root/d/e/f.txt"},
      {foAdded, "root/d/g.txt"}},
     Match::kContainsParentsFirst},
    {"NestedFoldersMadeQuickly", {},
     [](auto& d) {
       // The folders are made faster than watches can be added, yet every entry must still be
       // reported, each after its parent.
       d.MakeDir("root/a/b/c");
       d.WriteFile("root/a/f1", "1");
       d.WriteFile("root/a/b/f2", "2");
       d.WriteFile("root/a/b/c/f3", "3");
     },
     {{foAdded, "root/a"}, {foAdded, "root/a/b"}, {foAdded, "root/a/b/c"},
      {foAdded, "root/a/f1"}, {foAdded, "root/a/b/f2"}, {foAdded, "root/a/b/c/f3"}},
     Match::kContainsParentsFirst},
    {"LeadingBlankIsTrimmed", {}, [](auto& d) { d.WriteFile("root/ lead.txt", "x"); },
     {{foAdded, "root/lead.txt"}, {foModified, "root/lead.txt"}}},
    {"ChangesInRenamedFolderCarryNewPath", [](auto& d) { d.WriteFile("root/d/sub/old.txt", "o"); },
     [](auto& d) {
       // After the rename, changes under the folder carry the new e/ path, not d/.
       Rename(d, "root/d", "root/e");
       d.WriteFile("root/e/sub/new.txt", "n");
       fs::remove(d.PathOf("root/e/sub/old.txt"));
     },
     {{foRenamed, "root/d", "root/e"},
      {foAdded, "root/e/sub/new.txt"},
      {foModified, "root/e/sub/new.txt"},
      {foRemoved, "root/e/sub/old.txt"}}},
    {"FolderMovedOutIsNoLongerWatched", [](auto& d) { d.MakeDir("root/d/sub"); },
     [](auto& d) {
       // Once the folder is outside, writes inside it are not reported; only its removal is.
       Rename(d, "root/d", "outside/d");
       d.WriteFile("outside/d/sub/x.txt", "x");
     },
     {{foRemoved, "root/d"}}},
    {"DeleteFolderTree", [](auto& d) { d.WriteFile("root/d/f.txt", "f"); },
     [](auto& d) { fs::remove_all(d.PathOf("root/d")); },
     {{foRemoved, "root/d/f.txt"}, {foRemoved, "root/d"}}},
    {"LinkedFolderIsNotFollowed", [](auto& d) { d.WriteFile("outside/o.txt", "o"); },
     [](auto& d) {
       // The link itself is reported as added, but the write into its target outside the tree is
       // not.
       fs::create_directory_symlink(d.PathOf("outside"), d.PathOf("root/link"));
       d.WriteFile("outside/o2.txt", "o");
     },
     {{foAdded, "root/link"}}},
    {"NonUtf8NameIsSkipped", {}, [](auto& d) { d.WriteFile("root/bad\xff.txt", "x"); }, {}},
    {"FileWrittenAndLeftOpen", {},
     [](auto& d) { WriteAndKeepOpen(d.PathOf("root/app.log"), "line 1\n", O_CREAT); },
     {{foAdded, "root/app.log"}, {foModified, "root/app.log"}}, Match::kAfterSettling},
    {"OpenFileAppendedTo", [](auto& d) { d.WriteFile("root/app.db", "pages"); },
     [](auto& d) {
       // Two appends through open descriptors settle into a single Modified.
       WriteAndKeepOpen(d.PathOf("root/app.db"), "more", O_APPEND);
       WriteAndKeepOpen(d.PathOf("root/app.db"), "and more", O_APPEND);
     },
     {{foModified, "root/app.db"}}, Match::kAfterSettling},
    {"WrittenThenClosedIsReportedOnce", [](auto& d) { d.WriteFile("root/a.txt", "a"); },
     [](auto& d) {
       // b.txt stays open, so its Modified comes only after a.txt's closed write, once kSettle has
       // passed.
       WriteAndKeepOpen(d.PathOf("root/b.txt"), "open", O_CREAT);
       d.WriteFile("root/a.txt", "closed");
     },
     {{foAdded, "root/b.txt"}, {foModified, "root/a.txt"}, {foModified, "root/b.txt"}},
     Match::kAfterSettling},
};

// Names the case in gtest's output.
void PrintTo(const ChangeCase& change_case, std::ostream* out) { *out << change_case.name; }

class DirectoryWatcherChangeTest : public DirectoryWatcherTest,
                                   public testing::WithParamInterface<ChangeCase> {};

TEST_P(DirectoryWatcherChangeTest, ReportsTheChange) {
  const ChangeCase& change_case = GetParam();
  if (change_case.setup) change_case.setup(dir_);
  Watch("root");
  change_case.act(dir_);
  std::vector<FileChange> expected;
  for (const Expected& e : change_case.expected) {
    expected.push_back({e.op, Path(e.name1), Path(e.name2)});
  }
  if (change_case.match == Match::kAfterSettling) {
    // For settling cases the test first waits for the last expected change, which can only come
    // once the open file's writes settle. The marker written afterwards then fences off the rest.
    EXPECT_TRUE(DeliverUntil([&] { return !seen_.empty() && seen_.back() == expected.back(); }))
        << "not reported once its writes settled";
  }
  const std::vector<FileChange> changes = ChangesBeforeMarker();

  if (change_case.match != Match::kContainsParentsFirst) {
    EXPECT_EQ(changes, expected);
    return;
  }
  // Entries inside a folder that appears may be reported twice; each is there, after its parent.
  const auto first_index = [&](const FileChange& wanted) {
    // This is the index of the first match, or changes.size() when the change is missing.
    return std::find(changes.begin(), changes.end(), wanted) - changes.begin();
  };
  for (const FileChange& child : expected) {
    ASSERT_LT(first_index(child), std::ssize(changes)) << "missing " << child.name1;
    const FileChange parent{foAdded, fs::path(child.name1).parent_path().string(), ""};
    // Order is checked only when the parent is itself expected: root/d's parent, root, is not, so
    // that check is skipped.
    if (std::find(expected.begin(), expected.end(), parent) == expected.end()) continue;
    EXPECT_LT(first_index(parent), first_index(child)) << child.name1;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryWatcherChangeTest, testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RootGoneCase {
  const char* name;
  std::function<void(const test::TempDir&)> act;
  std::vector<Expected> expected;  // reported before the watch ends
};

// Deleting the root first reports its file as removed. Moving the root away reports nothing before
// the watch ends.
const RootGoneCase kRootGoneCases[] = {
    {"Deleted", [](auto& d) { fs::remove_all(d.PathOf("root")); }, {{foRemoved, "root/f.txt"}}},
    {"MovedAway", [](auto& d) { Rename(d, "root", "outside/root"); }, {}},
};

void PrintTo(const RootGoneCase& root_case, std::ostream* out) { *out << root_case.name; }

class DirectoryWatcherRootGoneTest : public DirectoryWatcherTest,
                                     public testing::WithParamInterface<RootGoneCase> {};

TEST_P(DirectoryWatcherRootGoneTest, EndsTheWatchAndSaysSoOnce) {
  const RootGoneCase& c = GetParam();
  dir_.WriteFile("root/f.txt", "f");
  Watch("root");
  c.act(dir_);
  // OnRootGone must fire exactly once with the root path, OnLost never, and the log must name the
  // root.
  ASSERT_TRUE(DeliverUntil([&] { return !gone_.empty(); })) << "the end was not reported";
  std::vector<FileChange> expected;
  for (const Expected& e : c.expected) expected.push_back({e.op, Path(e.name1), Path(e.name2)});
  EXPECT_EQ(seen_, expected);
  EXPECT_EQ(gone_, std::vector<std::string>{Path("root")});
  EXPECT_TRUE(lost_.empty());
  EXPECT_NE(LogText().find(Path("root") + ": the watched folder was"), std::string::npos);

}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryWatcherRootGoneTest, testing::ValuesIn(kRootGoneCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectoryWatcherTest, NothingFromTheInactiveGap) {
  Watch("root");
  // While inactive, the gap file's creation and deletion and the new folder must never be reported
  // later.
  watcher_->SetActived(false);
  EXPECT_FALSE(watcher_->Actived());
  dir_.WriteFile("root/gap.txt", "g");
  fs::remove_all(dir_.PathOf("root/gap.txt"));
  dir_.MakeDir("root/gap-folder");
  watcher_->SetActived(true);
  dir_.WriteFile("root/gap-folder/after.txt", "a");  // the folder is watched anew
  EXPECT_EQ(ChangesBeforeMarker(),
            (std::vector<FileChange>{{foAdded, Path("root/gap-folder/after.txt"), ""},
                                     {foModified, Path("root/gap-folder/after.txt"), ""}}));
}

TEST_F(DirectoryWatcherTest, ChangesMadeBeforeDeactivationAreStillDelivered) {
  Watch("root");
  dir_.WriteFile("root/a.txt", "a");
  watcher_->SetActived(false);
  // DeliverPending after deactivation still hands over the changes queued while active.
  watcher_->DeliverPending();
  EXPECT_EQ(seen_, (std::vector<FileChange>{{foAdded, Path("root/a.txt"), ""},
                                           {foModified, Path("root/a.txt"), ""}}));
}

TEST_F(DirectoryWatcherTest, ChangingTheFolderWatchesTheNewOneOnly) {
  dir_.MakeDir("root/a");
  dir_.MakeDir("root/b");
  Watch("root/a");
  // The trailing slash is stripped, as WatchedDir shows.
  watcher_->SetWatchedDir(Path("root/b") + "/");
  EXPECT_EQ(watcher_->WatchedDir(), Path("root/b"));
  dir_.WriteFile("root/a/old.txt", "o");
  // The write in the old folder must not appear. The marker goes into root/b because root itself
  // is no longer watched.
  fs::remove(dir_.WriteFile("root/b/new.txt", "n"));
  EXPECT_EQ(ChangesBeforeMarker("root/b"),
            (std::vector<FileChange>{{foAdded, Path("root/b/new.txt"), ""},
                                     {foModified, Path("root/b/new.txt"), ""},
                                     {foRemoved, Path("root/b/new.txt"), ""}}));
}

TEST_F(DirectoryWatcherTest, MissingFolderReportsNothing) {
  Watch("root");  // shows when the changes below have been made
  std::vector<FileChange> reported;
  std::vector<std::string> lost;
  // A second watcher on a folder that does not exist. Its wake-up does nothing because the test
  // delivers for it by hand.
  TFileSystemWatcher missing([] {});
  missing.SetWatchedDir(Path("root/missing"));
  missing.SetOnChange([&](Op op, const std::string& name1, const std::string& name2) {
    reported.push_back({op, name1, name2});
  });
  missing.SetOnLost([&](const std::string& dir) { lost.push_back(dir); });
  ASSERT_NO_THROW(missing.SetActived(true));
  EXPECT_TRUE(missing.Actived());
  dir_.WriteFile("root/missing/late.txt", "l");  // appearing later does not start reports
  // The main watcher's report shows late.txt was written before the missing watcher is checked.
  EXPECT_FALSE(ChangesBeforeMarker().empty());
  missing.DeliverPending();
  EXPECT_TRUE(reported.empty());
  EXPECT_TRUE(lost.empty());
}

TEST_F(DirectoryWatcherTest, WithoutSubTreeOnlyTheFolderItselfIsWatched) {
  dir_.MakeDir("root/sub");
  Watch("root", /*sub_tree=*/false);
  dir_.WriteFile("root/sub/inner.txt", "i");
  dir_.MakeDir("root/new/deeper");
  // Only root's direct entries count: new appears, but inner.txt in an existing subfolder and
  // new/deeper do not.
  EXPECT_EQ(ChangesBeforeMarker(), (std::vector<FileChange>{{foAdded, Path("root/new"), ""}}));
}

TEST_F(DirectoryWatcherTest, NonUtf8NameIsLoggedOnceNamingItsFolder) {
  dir_.MakeDir("root/sub");
  Watch("root");
  const std::string bad = dir_.WriteFile("root/sub/bad\xff.txt", "x");
  fs::remove(bad);
  EXPECT_TRUE(ChangesBeforeMarker().empty());
  const std::string log = LogText();
  // The log names the folder, not the bad file, and only once, even though the file was created,
  // written and deleted.
  const std::string line = "[NonUtf8Name] " + Path("root/sub") + "\n";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

// Folders named "full*" hit the kernel's watch limit.
int AddWatchWithLimit(int fd, const std::string& path, std::uint32_t mask) {
  // ENOSPC is the error inotify_add_watch gives when the watch limit is reached. Only folders
  // whose names start with "full" get it.
  if (fs::path(path).filename().string().starts_with("full")) {
    errno = ENOSPC;
    return -1;
  }
  // Every other folder goes to the system's real watch call.
  return SystemAddWatch()(fd, path, mask);
}

TEST_F(DirectoryWatcherTest, WatchLimitIsLoggedAndReportedLostOncePerOccurrence) {
  dir_.MakeDir("root/full1");
  dir_.MakeDir("root/full2/deeper");
  dir_.MakeDir("root/ok");
  Watch("root", true, AddWatchWithLimit);
  dir_.WriteFile("root/full1/unseen.txt", "u");  // only a rescan can find this
  dir_.WriteFile("root/ok/seen.txt", "s");
  dir_.MakeDir("outside/full3/a");
  Rename(dir_, "outside/full3", "root/full3");  // complete when it appears, unlike mkdir -p
  // full1 and full2 are not watched, so unseen.txt never shows, while full3 is listed together
  // with its folder a.
  EXPECT_EQ(ChangesBeforeMarker(),
            (std::vector<FileChange>{{foAdded, Path("root/ok/seen.txt"), ""},
                                     {foModified, Path("root/ok/seen.txt"), ""},
                                     {foAdded, Path("root/full3"), ""},
                                     {foAdded, Path("root/full3/a"), ""}}));
  // Once when watching started (two folders), once when full3 came; its content is listed.
  EXPECT_EQ(lost_, (std::vector<std::string>{Path("root"), Path("root")}));
  const std::string log = LogText();
  // Each occurrence's log line names one folder it could not watch and counts the rest, as in
  // "(and 1 more folders)" for the pair found at start.
  EXPECT_NE(log.find("[DirectoryWatcher] cannot watch " + Path("root/full")), std::string::npos);
  EXPECT_NE(log.find("No space left on device (and 1 more folders); their changes are found "
                     "by rescanning " + Path("root")),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace vh::watch
