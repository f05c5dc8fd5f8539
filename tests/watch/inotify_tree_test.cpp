// Record translation of the directory watcher, fed with hand-made records so that pairing,
// expiry and loss are tested without depending on the kernel's timing.
#include "watch/inotify_tree.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "tests/support/temp_dir.h"

namespace vh::watch {
namespace {

using enum TFileOperation;
using Clock = InotifyTree::Clock;

// One hand-made record. folder selects the watch descriptor through Wd, and "?" forces descriptor
// 999, which no watch has. mask, cookie and name go into the header and the name bytes that follow
// it.
struct Record {
  std::string folder;  // relative to the root; "" = the root itself
  std::uint32_t mask;
  std::uint32_t cookie;
  std::string name;
};

// The tree over "root" with "sub/deep" and "other" below it. Watches are handed out by a
// stand-in for inotify_add_watch, so descriptors are known and limits can be simulated.
class DirectoryWatcherRecordsTest : public testing::Test {
 protected:
  // The folders must exist before WatchAll runs, so it finds four of them: root, sub, sub/deep and
  // other. Logging goes to errors.log so tests can read what was logged.
  void SetUp() override {
    dir_.MakeDir("root/sub/deep");
    dir_.MakeDir("root/other");
    base::ConfigureLog(log_path_, false);
  }
  // Points the log away from this fixture's file once the test is over.
  void TearDown() override { base::ConfigureLog("", false); }

  // The callback gives each new path the next number, starting at 1 in the order the tree adds
  // watches, and returns the old number when a known path is added again. With limit_below_root
  // set, every path except the root fails with errno ENOSPC.
  InotifyTree MakeTree(bool limit_below_root = false) {
    return InotifyTree(-1, root_, true,
                       [this, limit_below_root](int, const std::string& path, std::uint32_t) {
                         if (limit_below_root && path != root_) {
                           errno = ENOSPC;
                           return -1;
                         }
                         // try_emplace keeps a path's first number, and next_wd_ advances only for
                         // a new path. For example, the root gets 1 and the next new folder gets
                         // 2.
                         const auto [it, added] = wds_.try_emplace(path, next_wd_);
                         if (added) ++next_wd_;
                         return it->second;
                       });
  }

  // "" stands for the root. A folder that was never watched maps to 999, so records aimed at it
  // carry a descriptor the tree does not know.
  int Wd(const std::string& folder) {
    const auto found = wds_.find(folder.empty() ? root_ : root_ + "/" + folder);
    return found == wds_.end() ? 999 : found->second;
  }

  // Lays the records out back to back, as a single read() would return them: the header, then the
  // name padded with zeros.
  std::string Bytes(const std::vector<Record>& records) {
    std::string bytes;
    for (const Record& r : records) {
      // The padded length is the next multiple of 16 strictly above the name length, so at least
      // one zero byte always follows the name. For example, "a" gives 16 and a 16-character name
      // gives 32. An empty name gives len 0 and no name bytes.
      const std::size_t padded = r.name.empty() ? 0 : (r.name.size() / 16 + 1) * 16;
      inotify_event header{};
      header.wd = r.folder == "?" ? 999 : Wd(r.folder);
      header.mask = r.mask;
      header.cookie = r.cookie;
      header.len = static_cast<std::uint32_t>(padded);
      // Zero-filled, so the padding after the name consists of NULs.
      std::string record(sizeof header + padded, '\0');
      std::memcpy(record.data(), &header, sizeof header);
      std::memcpy(record.data() + sizeof header, r.name.data(), r.name.size());
      bytes += record;
    }
    return bytes;
  }

  // All records in one call count as a single read, and the pairing window is measured from now.
  void Feed(InotifyTree& tree, const std::vector<Record>& records, Clock::time_point now) {
    const std::string bytes = Bytes(records);
    tree.HandleRecords(bytes.data(), bytes.size(), now);
  }

  // Prefixes non-empty names with the root path and leaves empty ones empty. For example,
  // Change(foRenamed, "a", "sub/b") gives {root/a, root/sub/b}.
  FileChange Change(TFileOperation op, const std::string& name1, const std::string& name2 = "") {
    const auto full = [this](const std::string& n) { return n.empty() ? n : root_ + "/" + n; };
    return {op, full(name1), full(name2)};
  }

  test::TempDir dir_;
  // Declared after dir_, because members are initialized in declaration order and both of these
  // need dir_.
  const std::string root_ = dir_.PathOf("root");
  const std::string log_path_ = dir_.PathOf("errors.log");
  std::map<std::string, int> wds_;
  int next_wd_ = 1;
  // One fixed start time, so every timestamp a test feeds is an exact offset from it and expiry
  // does not depend on the real clock.
  const Clock::time_point t0_ = Clock::now();
};

struct ReadsCase {
  const char* name;
  // expected holds names relative to the root, with "" as the second name of any change that has
  // only one path.
  std::vector<std::vector<Record>> reads;  // one inner list per read() result
  std::vector<std::pair<TFileOperation, std::pair<std::string, std::string>>> expected;
};

// Records are paired by cookie, in the same read or across reads. Changes that arrive after an
// unpaired old name are held back until that old name is settled, so their order is kept. A pair
// with an invalid UTF-8 old name becomes an add, and one with an invalid new name becomes a
// remove. Attribute changes on folders are not reported.
const ReadsCase kReadsCases[] = {
    {"OldAndNewNameInOneRead",
     {{{"", IN_MOVED_FROM, 7, "a"}, {"sub", IN_MOVED_TO, 7, "b"}}},
     {{foRenamed, {"a", "sub/b"}}}},
    {"OldAndNewNameInTwoReads",
     {{{"", IN_MOVED_FROM, 7, "a"}}, {{"", IN_CREATE, 0, "c"}, {"sub", IN_MOVED_TO, 7, "b"}}},
     {{foRenamed, {"a", "sub/b"}}, {foAdded, {"c", ""}}}},
    {"NewNameWithoutOldNameIsMovedIn", {{{"", IN_MOVED_TO, 9, "b"}}}, {{foAdded, {"b", ""}}}},
    {"UnpairedOldNameIsMovedOutAndHoldsBackLaterChanges",
     {{{"", IN_MOVED_FROM, 3, "a"}}, {{"", IN_CREATE, 0, "a"}}},
     {{foRemoved, {"a", ""}}, {foAdded, {"a", ""}}}},
    {"OtherCookieDoesNotPair",
     {{{"", IN_MOVED_FROM, 3, "a"}, {"", IN_MOVED_TO, 4, "b"}}},
     {{foRemoved, {"a", ""}}, {foAdded, {"b", ""}}}},
    {"RenamedFromNonUtf8IsAdded",
     {{{"", IN_MOVED_FROM, 4, "x\xff"}, {"", IN_MOVED_TO, 4, "ok"}}},
     {{foAdded, {"ok", ""}}}},
    {"RenamedToNonUtf8IsRemoved",
     {{{"", IN_MOVED_FROM, 5, "ok"}, {"", IN_MOVED_TO, 5, "x\xff"}}},
     {{foRemoved, {"ok", ""}}}},
    {"NonUtf8NameIsSkipped", {{{"", IN_CREATE, 0, "x\xfe"}, {"", IN_DELETE, 0, "y\xff"}}}, {}},
    {"BlanksAndControlsAreTrimmed",
     {{{"", IN_CREATE, 0, " a\t"}, {"sub", IN_CLOSE_WRITE, 0, "b "}, {"", IN_DELETE, 0, " \x01 "}}},
     {{foAdded, {"a", ""}}, {foModified, {"sub/b", ""}}, {foRemoved, {"", ""}}}},
    {"FolderAttributesAreNotModifications",
     {{{"", IN_ATTRIB | IN_ISDIR, 0, "sub"}, {"", IN_ATTRIB, 0, "f"}, {"sub", IN_DELETE, 0, "g"}}},
     {{foModified, {"f", ""}}, {foRemoved, {"sub/g", ""}}}},
    {"UnknownWatchIsIgnored", {{{"?", IN_CREATE, 0, "a"}}}, {}},
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ReadsCase& reads_case, std::ostream* out) { *out << reads_case.name; }

class DirectoryWatcherReadsTest : public DirectoryWatcherRecordsTest,
                                  public testing::WithParamInterface<ReadsCase> {};

// Collects ready changes after every read. It then expires moves at exactly t0_ plus the window so
// unpaired old names are released, and checks that no loss was flagged.
TEST_P(DirectoryWatcherReadsTest, TranslatesRecords) {
  InotifyTree tree = MakeTree();
  tree.WatchAll();
  std::vector<FileChange> changes;
  for (const auto& read : GetParam().reads) {
    Feed(tree, read, t0_);
    for (FileChange& c : tree.TakeReady()) changes.push_back(std::move(c));
  }
  tree.ExpireMoves(t0_ + InotifyTree::kMovePairingWindow, false);
  for (FileChange& c : tree.TakeReady()) changes.push_back(std::move(c));

  std::vector<FileChange> expected;
  for (const auto& [op, names] : GetParam().expected) {
    expected.push_back(Change(op, names.first, names.second));
  }
  EXPECT_EQ(changes, expected);
  EXPECT_FALSE(tree.TakeLost());
}

// Names each test instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, DirectoryWatcherReadsTest, testing::ValuesIn(kReadsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// NextExpiry is empty while no move is pending, and afterwards it is the feed time plus the
// window. One millisecond before that nothing is released. all=true releases regardless of the
// time passed.
TEST_F(DirectoryWatcherRecordsTest, UnpairedOldNameWaitsOutTheWindow) {
  InotifyTree tree = MakeTree();
  tree.WatchAll();
  EXPECT_FALSE(tree.NextExpiry());
  Feed(tree, {{"", IN_MOVED_FROM, 3, "a"}}, t0_);
  ASSERT_TRUE(tree.NextExpiry());
  EXPECT_EQ(*tree.NextExpiry(), t0_ + InotifyTree::kMovePairingWindow);
  tree.ExpireMoves(t0_ + InotifyTree::kMovePairingWindow - std::chrono::milliseconds(1), false);
  EXPECT_TRUE(tree.TakeReady().empty());
  tree.ExpireMoves(t0_, /*all=*/true);  // a stop does not wait
  EXPECT_EQ(tree.TakeReady(), std::vector<FileChange>{Change(foRemoved, "a")});
  EXPECT_FALSE(tree.NextExpiry());
}

// MOVE_SELF on the folder's own watch settles the pending move at once as a removal, with no wait.
// The watches on sub and sub/deep go (4 to 2), and records still queued on sub's descriptor
// produce nothing.
TEST_F(DirectoryWatcherRecordsTest, FolderMovedOutIsSettledByItsOwnRecord) {
  InotifyTree tree = MakeTree();
  tree.WatchAll();
  ASSERT_EQ(tree.WatchCount(), 4u);
  Feed(tree, {{"", IN_MOVED_FROM | IN_ISDIR, 8, "sub"}, {"sub", IN_MOVE_SELF, 0, ""}}, t0_);
  EXPECT_EQ(tree.TakeReady(), std::vector<FileChange>{Change(foRemoved, "sub")});
  EXPECT_EQ(tree.WatchCount(), 2u);  // sub and sub/deep dropped
  Feed(tree, {{"sub", IN_CREATE, 0, "later"}}, t0_);  // a record still queued for it
  EXPECT_TRUE(tree.TakeReady().empty());
}

// Cookie 2 pairs the folder move, and the watches follow it. Records that arrive on the old
// descriptors of sub and sub/deep are reported under the new path, and the watch count stays at 4.
TEST_F(DirectoryWatcherRecordsTest, RenamedFolderRecordsCarryTheNewPath) {
  InotifyTree tree = MakeTree();
  tree.WatchAll();
  Feed(tree,
       {{"", IN_MOVED_FROM | IN_ISDIR, 2, "sub"},
        {"other", IN_MOVED_TO | IN_ISDIR, 2, "moved"},
        {"sub", IN_CREATE, 0, "f"},
        {"sub/deep", IN_DELETE, 0, "g"}},
       t0_);
  EXPECT_EQ(tree.TakeReady(), (std::vector<FileChange>{Change(foRenamed, "sub", "other/moved"),
                                                       Change(foAdded, "other/moved/f"),
                                                       Change(foRemoved, "other/moved/deep/g")}));
  EXPECT_EQ(tree.WatchCount(), 4u);
}

// DELETE_SELF alone reports nothing. IN_IGNORED drops the watch (4 to 3).
TEST_F(DirectoryWatcherRecordsTest, IgnoredRecordDropsTheWatch) {
  InotifyTree tree = MakeTree();
  tree.WatchAll();
  Feed(tree, {{"sub/deep", IN_DELETE_SELF, 0, ""}, {"sub/deep", IN_IGNORED, 0, ""}}, t0_);
  EXPECT_EQ(tree.WatchCount(), 3u);
  EXPECT_TRUE(tree.TakeReady().empty());
}

// MOVE_SELF on the root drops every watch. The create record in the same read is then ignored, and
// a line naming the root is logged.
TEST_F(DirectoryWatcherRecordsTest, RootMovedAwayEndsWatching) {
  InotifyTree tree = MakeTree();
  tree.WatchAll();
  Feed(tree, {{"", IN_MOVE_SELF, 0, ""}, {"", IN_CREATE, 0, "a"}}, t0_);
  EXPECT_EQ(tree.WatchCount(), 0u);
  EXPECT_TRUE(tree.TakeReady().empty());
  EXPECT_NE(test::TempDir::ReadFile(log_path_).find(root_ + ": the watched folder was moved away"),
            std::string::npos);
}

// An overflow sets the lost flag even on an unknown descriptor. TakeLost clears the flag, and the
// log line carries the [DirectoryWatcher] tag.
TEST_F(DirectoryWatcherRecordsTest, OverflowIsLostOncePerOccurrence) {
  InotifyTree tree = MakeTree();
  tree.WatchAll();
  Feed(tree, {{"?", IN_Q_OVERFLOW, 0, ""}}, t0_);
  EXPECT_TRUE(tree.TakeLost());
  EXPECT_FALSE(tree.TakeLost());
  const std::string log = test::TempDir::ReadFile(log_path_);
  EXPECT_NE(log.find("[DirectoryWatcher] " + root_ + ": the change queue overflowed"),
            std::string::npos)
      << log;
}

// Only the root gets a watch. The failures set lost once and produce one log line that counts the
// extra failures.
TEST_F(DirectoryWatcherRecordsTest, WatchLimitFailuresAreCoalesced) {
  InotifyTree tree = MakeTree(/*limit_below_root=*/true);
  tree.WatchAll();
  EXPECT_EQ(tree.WatchCount(), 1u);
  EXPECT_TRUE(tree.TakeLost());
  EXPECT_FALSE(tree.TakeLost());
  // sub and other fail; sub/deep is not tried once its parent could not be watched.
  const std::string log = test::TempDir::ReadFile(log_path_);
  EXPECT_NE(log.find("No space left on device (and 1 more folders)"), std::string::npos) << log;
  // Searching again after the first tag finds nothing, so exactly one [DirectoryWatcher] line was
  // logged.
  EXPECT_EQ(log.find("[DirectoryWatcher]", log.find("[DirectoryWatcher]") + 1), std::string::npos);
}

}  // namespace
}  // namespace vh::watch
