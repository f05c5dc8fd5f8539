/*
 * Tests the check-both comparison that reconciles an indexed file against the versions the service
 * keeps. Each test stores versions on the service, writes the local file, and runs
 * CheckBothFileWorker through Compare. Compare takes a check-both slot, runs the worker, then
 * drains whatever it queued on the simple-synchronisation list through
 * SimpleFileSynchronizeWorker. The result is read back from the engine's download and upload
 * lists, the busy marks, the notifier, the main database and the backup folder on disk. Further
 * tests cover stop while waiting or asking, recording local_path, skipping a queued upload and the
 * service's version query.
 */
#include "sync/check_both_worker.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <stop_token>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/digest.h"
#include "sync/dispatcher.h"
#include "sync/simple_sync_worker.h"
#include "sync/upload_report.h"
#include "tests/support/service_fixture.h"
#include "tests/sync/upload_fixture.h"
#include "web/account.h"
#include "web/signature.h"
#include "web/web_request.h"

namespace vh::sync::testing {
namespace {

constexpr const char* kEmail = "anna@example.com";
constexpr const char* kName = "report.doc";
constexpr const char* kOlder = "the version before\n";
constexpr const char* kIndexed = "the indexed version\n";
constexpr const char* kLocalEdit = "edited here while the client was not running\n";

// Both workers against the real stand-in service, a real main database with a bound backup
// folder, and real files.
class CheckBothWorkerTest : public RegisteredWorldTest {
 protected:

  // The callers pass 0 for the first stored content and count up from there, so the decision table
  // stores its versions in list order.
  void StoreVersion(const std::string& content, int version_held) {
    RegisteredWorldTest::StoreVersion(kName, content, version_held);
  }

  // The check-both task reconciliation queues for the indexed version `content` made by `pcid`.
  TCheckBothFileInfo Task(const std::string& content, std::int64_t pcid) {
    // s3fileid is the MD5 hex of the content, so the task names that content. version 2 and act
    // "E" are fixed, and the download checks expect version 2 to be carried through. pcid alone
    // decides whether the indexed version counts as made on this computer.
    TCheckBothFileInfo task;
    task.folderid = world->folder_id;
    task.s3fileid = base::MD5Hex(content);
    task.FileName = kName;
    task.ParentDir = world->folder;
    task.version = 2;
    task.act = "E";
    task.filesize = static_cast<std::int64_t>(content.size());
    task.pcid = pcid;
    return task;
  }

  // Runs the comparison as its dispatcher does, in a slot taken for it, then settles what it
  // queued as the simple-synchronisation dispatcher does.
  void Compare(TCheckBothFileInfo task) { Compare(std::move(task), Context()); }
  void Compare(TCheckBothFileInfo task, WorkerContext ctx) {
    TaskEngine& engine = world->engine;
    // Release(2) and Release(3) open the slots, and the TryAcquire below leaves one check-both
    // slot taken. The decision test expects the counts to be back at 2 and 3 afterwards, so each
    // worker must give back the slot it was handed.
    engine.CheckBothFileSemaphore.Release(2);
    engine.SimpleFileSynchronizeSemaphore.Release(3);
    // Counts the one comparison in flight. The decision test expects the worker to bring it back
    // to 0.
    engine.nCheckFileMD5Count = 1;
    ASSERT_TRUE(engine.CheckBothFileSemaphore.TryAcquire());
    CheckBothFileWorker(ctx, std::move(task));
    // Each queued differing entry takes a slot before its worker runs, as the dispatcher would.
    // The loop ends once the list is empty, so entries queued during the drain are also settled.
    while (std::optional<TSimpleFileSynchronizeInfo> differing =
               engine.SimpleFileSynchronizeList.TryTakeHead()) {
      ASSERT_TRUE(engine.SimpleFileSynchronizeSemaphore.TryAcquire());
      SimpleFileSynchronizeWorker(ctx, std::move(*differing));
    }
  }

  WorkerContext Context() {
    WorkerContext ctx = world->Context();
    // Binds the worker to the fixture's stop source, so a test can cut work short with
    // stop.request_stop().
    ctx.stop = stop.get_token();
    return ctx;
  }

  std::string Path() const { return world->folder + "/" + kName; }
  // Adding 100 to this account's computer number gives a pcid that is never this computer's. The
  // task then reads as made elsewhere.
  std::int64_t OtherPc() const { return account.computer_number + 100; }

  std::vector<TDownloadFileInfo> Downloads() {
    return world->engine.DownloadFileList.Collect([](const TDownloadFileInfo& d) { return d; });
  }
  // (ParentDir, FileName, whether the task holds the file's busy mark) of every queued upload.
  struct QueuedUpload {
    std::string parent_dir, name;
    bool marked;
  };
  std::vector<QueuedUpload> Uploads() {
    return world->engine.UploadFileList.Collect([](const TUploadFileInfo& u) {
      // An upload counts as marked only if it carries an HMutex and that mark is currently held. A
      // null HMutex gives false.
      return QueuedUpload{u.ParentDir, u.FileName, u.HMutex && u.HMutex->Held()};
    });
  }
  // Names in the backup folder that look like moved-aside copies of the file.
  std::vector<std::string> AsideNames(const std::string& computer) {
    // Matches the computer name, 14 digits (the width of a %Y%m%d%H%M%S stamp), then the file
    // name. Only whole names match, because regex_match is anchored at both ends.
    const std::regex pattern(computer + "_[0-9]{14}_" + kName);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(world->folder)) {
      const std::string name = entry.path().filename().string();
      if (std::regex_match(name, pattern)) names.push_back(name);
    }
    return names;
  }

  std::stop_source stop;
};

// The four results the comparison can lead to, one per branch of the check below.
enum class Outcome { kNothing, kDownloadOver, kUploadEdit, kMoveAsideAndDownload };

struct DecisionCase {
  const char* label;
  const char* local;
  std::vector<const char*> service_versions;  // in order; the last is the indexed one
  // When true the task's pcid is this computer's number, otherwise OtherPc().
  bool indexed_here;
  Outcome outcome;
};

class DecisionTable : public CheckBothWorkerTest,
                      public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTable, QueuesWhatTheTwoSidesCallFor) {
  const DecisionCase& c = GetParam();
  int held = 0;
  // held runs 0, 1, ... so the last content in service_versions is stored last. That last one is
  // the content the task names as indexed.
  for (const char* content : c.service_versions) StoreVersion(content, held++);
  world->Write(kName, c.local);
  const std::string local_md5 = base::MD5Hex(c.local);
  Compare(Task(kIndexed, c.indexed_here ? account.computer_number : OtherPc()));

  TaskEngine& engine = world->engine;
  // Whatever the outcome, the in-flight counter, both slot pools, the simple list and nTastCount
  // must all be settled by the time Compare returns.
  EXPECT_EQ(engine.nCheckFileMD5Count.load(), 0);
  EXPECT_EQ(engine.CheckBothFileSemaphore.Count(), 2);
  EXPECT_EQ(engine.SimpleFileSynchronizeSemaphore.Count(), 3);
  EXPECT_EQ(engine.SimpleFileSynchronizeList.Count(), 0);
  EXPECT_EQ(engine.nTastCount.load(), 0);

  const auto downloads = Downloads();
  const auto uploads = Uploads();
  switch (c.outcome) {
    case Outcome::kNothing:
      EXPECT_TRUE(downloads.empty());
      EXPECT_TRUE(uploads.empty());
      EXPECT_EQ(test::TempDir::ReadFile(Path()), c.local);
      break;
    case Outcome::kDownloadOver:
      EXPECT_TRUE(uploads.empty());
      ASSERT_EQ(downloads.size(), 1u);
      EXPECT_EQ(downloads[0].FullFilename, Path());
      EXPECT_EQ(downloads[0].LocalFileMD5, local_md5);
      EXPECT_EQ(test::TempDir::ReadFile(Path()), c.local);  // replaced by the download only
      break;
    case Outcome::kUploadEdit:
      EXPECT_TRUE(downloads.empty());
      ASSERT_EQ(uploads.size(), 1u);
      EXPECT_EQ(uploads[0].parent_dir, world->folder);
      EXPECT_EQ(uploads[0].name, kName);
      EXPECT_TRUE(uploads[0].marked);
      // The busy mark is on disk for the file's path, not just held by the queued task.
      EXPECT_TRUE(world->marks.Exists(Path()));
      EXPECT_GE(world->notifier.CountOf(Path()), 1);
      break;
    case Outcome::kMoveAsideAndDownload: {
      // The local edit was moved away from the file's path, so the path stays empty until the
      // queued download fills it.
      EXPECT_FALSE(std::filesystem::exists(Path()));
      const auto aside = AsideNames("PC");
      ASSERT_EQ(aside.size(), 1u);
      const std::string aside_path = world->folder + "/" + aside[0];
      EXPECT_EQ(test::TempDir::ReadFile(aside_path), c.local);
      ASSERT_EQ(uploads.size(), 1u);
      EXPECT_EQ(uploads[0].parent_dir, world->folder);
      EXPECT_EQ(uploads[0].name, aside[0]);
      EXPECT_TRUE(uploads[0].marked);
      EXPECT_GE(world->notifier.CountOf(aside_path), 1);
      ASSERT_EQ(downloads.size(), 1u);
      EXPECT_EQ(downloads[0].FullFilename, Path());
      // The move aside is also recorded in cannotrenamelist as exactly one row pairing the old
      // path with the conflict path.
      EXPECT_EQ(world->Rows("select * from cannotrenamelist where old_localpath = ? and "
                            "new_localpath = ?", {Path(), aside_path}), 1);
      break;
    }
  }
  // Every queued download carries the indexed content's identity, this account, version 2,
  // CheckSameMD5 "N", and the task's pcid unchanged.
  for (const auto& d : downloads) {
    EXPECT_EQ(d.s3fileid, base::MD5Hex(kIndexed));
    EXPECT_EQ(d.FileName, kName);
    EXPECT_EQ(d.folderid, world->folder_id);
    EXPECT_EQ(d.Userid, account.account_number);
    EXPECT_EQ(d.UserName, kEmail);
    EXPECT_EQ(d.version, 2);
    EXPECT_EQ(d.CheckSameMD5, "N");
    EXPECT_EQ(d.pcid, c.indexed_here ? account.computer_number : OtherPc());
  }
}

// Local content equal to the indexed version needs nothing. Content equal to an older stored
// version is downloaded over, whichever computer made the index. Unknown content is uploaded when
// this computer made the indexed version. Otherwise it is moved aside and the indexed version
// downloaded.
INSTANTIATE_TEST_SUITE_P(
    BothSides, DecisionTable,
    ::testing::Values(
        DecisionCase{"Identical", kIndexed, {kOlder, kIndexed}, false, Outcome::kNothing},
        DecisionCase{"RestoredOlderVersion", kOlder, {kOlder, kIndexed}, false,
                     Outcome::kDownloadOver},
        DecisionCase{"OlderVersionOfOwnIndexedVersion", kOlder, {kOlder, kIndexed}, true,
                     Outcome::kDownloadOver},
        DecisionCase{"EditOverOwnVersion", kLocalEdit, {kOlder, kIndexed}, true,
                     Outcome::kUploadEdit},
        DecisionCase{"BothChanged", kLocalEdit, {kOlder, kIndexed}, false,
                     Outcome::kMoveAsideAndDownload}),
    [](const auto& info) { return std::string(info.param.label); });

// The conflict name "<computer>_<yyyymmddhhnnss>_<name>" for every second from now on for a
// while, so that the move aside finds its name taken.
void TakeConflictNames(const std::string& folder, const std::string& computer) {
  const std::time_t now = std::time(nullptr);
  // Covers the stamps from two seconds ago to 299 seconds ahead, 302 names in all. Any stamp the
  // worker takes within that window is then already taken.
  for (std::time_t t = now - 2; t < now + 300; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    // A temporary ofstream writes the placeholder and closes it at the end of the statement.
    std::ofstream(folder + "/" + computer + "_" + stamp + "_" + kName) << "someone else's";
  }
}

struct FailedMoveCase {
  const char* label;
  const char* computer_name;
  bool names_taken;
};

class FailedMoveAside : public CheckBothWorkerTest,
                        public ::testing::WithParamInterface<FailedMoveCase> {};

// Either every conflict name is taken, or the computer name holds a slash so the conflict name is
// not a single entry. In both cases the move aside must fail with nothing lost and nothing queued.
TEST_P(FailedMoveAside, KeepsTheLocalFileAndQueuesNothing) {
  const FailedMoveCase& c = GetParam();
  StoreVersion(kOlder, 0);
  StoreVersion(kIndexed, 1);
  world->Write(kName, kLocalEdit);
  if (c.names_taken) TakeConflictNames(world->folder, "PC");
  // The count includes the 302 placeholders when names are taken. An equal count afterwards shows
  // no partial copy was left behind.
  const auto entries_before = std::distance(std::filesystem::directory_iterator(world->folder),
                                            std::filesystem::directory_iterator());

  WorkerContext ctx = Context();
  ctx.computer_name = c.computer_name;
  Compare(Task(kIndexed, OtherPc()), ctx);

  EXPECT_EQ(test::TempDir::ReadFile(Path()), kLocalEdit);
  EXPECT_TRUE(Downloads().empty());
  EXPECT_TRUE(Uploads().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(world->folder),
                          std::filesystem::directory_iterator()),
            entries_before);
}

INSTANTIATE_TEST_SUITE_P(
    BothChanged, FailedMoveAside,
    ::testing::Values(FailedMoveCase{"ConflictNameTaken", "PC", true},
                      FailedMoveCase{"ComputerNameNotAnEntryName", "bad/pc", false}),
    [](const auto& info) { return std::string(info.param.label); });

// A file that arrived here by other means (copied in before the folder was bound) holds the
// indexed version; from now on its row says so.
TEST_F(CheckBothWorkerTest, AFileHoldingTheIndexedVersionIsRecordedAsOnDiskHere) {
  // The row starts with an empty local_path and another computer's pcid. The test expects the
  // comparison to fill in this file's path without queuing anything.
  world->db->Execute("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,filesize,"
                     "pcid) values(?,?,?,'','E',?,2,?,?)",
                     {world->userid, base::MD5Hex(kIndexed), world->folder_id, kName,
                      static_cast<std::int64_t>(std::string(kIndexed).size()), OtherPc()});
  world->Write(kName, kIndexed);

  Compare(Task(kIndexed, OtherPc()));

  EXPECT_EQ(world->db->QueryText("select local_path from localsynchronize where filename = ?", {kName}), Path());
  EXPECT_TRUE(Downloads().empty());
  EXPECT_TRUE(Uploads().empty());
}

TEST_F(CheckBothWorkerTest, UploadOfOwnEditIsSkippedWhileTheFileIsAlreadyQueued) {
  StoreVersion(kIndexed, 0);
  world->Write(kName, kLocalEdit);
  // Holding the busy mark stands for an upload already queued. The worker must then skip its own
  // upload, and queued keeps the mark until the test ends.
  auto queued = world->marks.CreateIfAbsent(Path());
  ASSERT_TRUE(queued.has_value());
  Compare(Task(kIndexed, account.computer_number));
  EXPECT_TRUE(Uploads().empty());
  EXPECT_TRUE(Downloads().empty());
}

TEST_F(CheckBothWorkerTest, DispatchedWorkerGivesItsSlotBack) {
  StoreVersion(kIndexed, 0);
  world->Write(kName, kLocalEdit);
  TaskEngine& engine = world->engine;
  engine.SimpleFileSynchronizeSemaphore.Release(3);
  ASSERT_TRUE(engine.SimpleFileSynchronizeSemaphore.TryAcquire());  // as the dispatcher does

  WorkerContext ctx = Context();
  TSimpleFileSynchronizeInfo task = Task(kIndexed, account.computer_number);
  SimpleFileSynchronizeWorker(ctx, task);

  // Three released, one taken for the worker, three again afterwards: the worker gave its slot
  // back as well as queuing the upload.
  EXPECT_EQ(engine.SimpleFileSynchronizeSemaphore.Count(), 3);
  ASSERT_EQ(Uploads().size(), 1u);
  EXPECT_EQ(engine.nTastCount.load(), 0);
}

TEST_F(CheckBothWorkerTest, StopEndsTheWaitForASlot) {
  world->Write(kName, kLocalEdit);
  TaskEngine& engine = world->engine;
  engine.nCheckFileMD5Count = 1;
  engine.CheckBothFileList.Append(Task(kIndexed, OtherPc()));
  // No check-both slot is released here, so the dispatcher can only wait.
  WorkerContext ctx = Context();  // no check-both slot is free
  const WorkerFn<TCheckBothFileInfo> worker = [&ctx](TCheckBothFileInfo task, std::stop_token) {
    CheckBothFileWorker(ctx, std::move(task));
  };
  auto done = std::async(std::launch::async, [&] {
    RunDispatcher(engine.CheckBothFileList, engine.CheckBothFileSemaphore, engine.Threads, worker,
                  "CheckBothFileWorker", stop.get_token());
  });
  // Stop is requested at once. RunDispatcher must return even though no slot ever frees up.
  stop.request_stop();
  done.get();
  // Waits for any started worker before reading state, so the checks cannot race a late
  // comparison.
  engine.Threads.WaitIdle();
  // The counter is still 1 and the task is still queued, which shows the worker never ran.
  EXPECT_EQ(engine.nCheckFileMD5Count.load(), 1);  // not compared
  EXPECT_EQ(engine.CheckBothFileList.Count(), 1);
  EXPECT_TRUE(Uploads().empty());
  EXPECT_TRUE(Downloads().empty());
}

// A question cut short has no answer: taking it for "unknown content" would move the file aside.
TEST_F(CheckBothWorkerTest, QuestionCutShortByStopChangesNothing) {
  StoreVersion(kIndexed, 0);
  world->Write(kName, kLocalEdit);
  // Stop is requested before the call, so the service question is cut short before the comparison
  // can act.
  stop.request_stop();
  WorkerContext ctx = Context();
  SynchronizeBothSides(ctx, Task(kIndexed, OtherPc()));
  EXPECT_EQ(test::TempDir::ReadFile(Path()), kLocalEdit);
  EXPECT_TRUE(AsideNames("PC").empty());
  EXPECT_TRUE(Uploads().empty());
  EXPECT_TRUE(Downloads().empty());
}

TEST_F(CheckBothWorkerTest, ServiceAnswersWhetherContentIsAVersionOfTheFile) {
  StoreVersion(kOlder, 0);
  StoreVersion(kIndexed, 1);
  WorkerContext ctx = Context();
  // Both stored versions are recognised for this name in this folder. Unknown content, or a known
  // content under another name, is not.
  EXPECT_TRUE(CheckLocalFileIsUpload(ctx, world->folder_id, kName, base::MD5Hex(kOlder)));
  EXPECT_TRUE(CheckLocalFileIsUpload(ctx, world->folder_id, kName, base::MD5Hex(kIndexed)));
  EXPECT_FALSE(CheckLocalFileIsUpload(ctx, world->folder_id, kName, base::MD5Hex(kLocalEdit)));
  EXPECT_FALSE(CheckLocalFileIsUpload(ctx, world->folder_id, "other.doc", base::MD5Hex(kOlder)));
}

}  // namespace
}  // namespace vh::sync::testing
