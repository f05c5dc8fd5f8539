/*
 * Tests how the Controller starts and shuts down. FormCreate removes the working cache, opens both
 * databases, starts timers, sets semaphores and defaults, and decides from the stored credentials
 * and the login switch whether to connect or open the wizard. A database file that cannot be
 * opened stops the start without being touched. FormDestroy stops and joins the worker threads
 * before freeing the database, notifies every bound folder and kills the work timers. Separate
 * tests cover which lists count as pending, the exit message ending the loop, and tasks handed to
 * the loop running there in order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/messages.h"
#include "platform/stoppable_thread.h"
#include "store/config.h"
#include "store/ini_file.h"
#include "store/schema.h"
#include "tests/app/controller_test_fixture.h"

namespace vh::app {
namespace {

TEST_F(ControllerTest, FormCreatePreparesTheSharedState) {
  // A leftover cache file and a stale watcherpath row are planted before start, so the test can
  // show FormCreate removes the cache directory and empties that table.
  dir.WriteFile("cache/leftover.enc", "old working copy");
  {
    // The block closes this connection before the controller opens the same database.
    auto shell_db = store::OpenShellDatabase(dir.Path());
    shell_db->Execute("insert into watcherpath(folderid,local_path) values(?,?)",
                      {std::string("F1"), std::string("/old")});
  }
  Controller& c = Make();
  c.FormCreate();

  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("cache")));
  ASSERT_TRUE(c.SqliteDB && c.SqliteDBEx);
  EXPECT_TRUE(c.SqliteDB->TableExists("localsynchronize"));
  EXPECT_EQ(c.SqliteDBEx->Query("select * from watcherpath").Count(), 0);

  EXPECT_TRUE(loop.TimerActive(kTimerStartupAnimation));
  EXPECT_TRUE(loop.TimerActive(kTimerConnectionState));
  ASSERT_EQ(recorded.Of<PhaseChanged>().size(), 1u);
  EXPECT_EQ(recorded.Of<PhaseChanged>()[0].phase, Phase::kConnecting);
  EXPECT_EQ(c.CurrentPhase(), Phase::kConnecting);

  // Only the both-sides check may run before the first synchronisation completes.
  EXPECT_EQ(c.CheckBothFileSemaphore.Count(), 2);
  EXPECT_EQ(c.UploadFileSemaphore.Count(), 0);
  EXPECT_EQ(c.ReportFolderSemaphore.Count(), 0);
  // These worker counts, the repeat time and the quota of "0" are the values FormCreate sets
  // before any sign-in.
  EXPECT_EQ(c.nUploadFileThreadCount, 30);
  EXPECT_EQ(c.nCreateFolderThreadCount, 1);
  EXPECT_EQ(c.nDeleteFileThreadCount, 3);
  EXPECT_EQ(c.nRepeatTime, 3000);
  EXPECT_EQ(c.account.quota_gib, "0");
}

TEST_F(ControllerTest, StoredAccountAndLoginSwitchDecideHowToStart) {
  struct Case {
    bool credentials;
    const char* login_automatically;  // nullptr: no such key
    StartDecision expected;
  };
  // Without credentials the wizard's welcome page always opens. With credentials, a missing switch
  // or "1" connects, while "0" and "true" both go to the login page.
  const Case cases[] = {
      {false, nullptr, StartDecision::WizardWelcome},
      {false, "1", StartDecision::WizardWelcome},
      {true, nullptr, StartDecision::Connect},
      {true, "1", StartDecision::Connect},
      {true, "0", StartDecision::WizardLogin},
      {true, "true", StartDecision::WizardLogin},
  };
  for (const Case& k : cases) {
    // Every case starts from no configuration and a fresh controller. Clearing the recorded events
    // keeps the AccountChanged count per case.
    std::filesystem::remove(ConfigPath());
    if (k.credentials) {
      ASSERT_TRUE(store::SaveCredentials(ConfigPath(), "anna@example.com", "secret", "DESK",
                                         kTestMachineKey));
    }
    if (k.login_automatically)
      store::WriteProfileString(ConfigPath(), "Option", "Login Automatically",
                                k.login_automatically);
    controller.reset();
    recorded.Clear();
    Controller& c = Make();
    EXPECT_EQ(c.FormCreate(), k.expected) << k.credentials << " " << (k.login_automatically ? k.login_automatically : "-");
    if (k.credentials) {
      EXPECT_EQ(c.identity.account_name, "anna@example.com");
      EXPECT_EQ(c.identity.computer_name, "DESK");
      EXPECT_EQ(c.identity.password_digest, "5eb65d433a752f20d1da4eb86c784c8a");  // MD5 of "secret"
      ASSERT_EQ(recorded.Of<AccountChanged>().size(), 1u);
      EXPECT_EQ(recorded.Of<AccountChanged>()[0].account_name, "anna@example.com");
    } else {
      EXPECT_TRUE(recorded.Of<AccountChanged>().empty());
    }
  }
}

TEST_F(ControllerTest, DatabaseThatCannotBeOpenedStopsStartAndIsLeftAlone) {
  const std::string garbage = "this is not a database, but the user's data may be in it";
  // The file holds text that is not a database. FormCreate must throw StartupError, and the file
  // must be left byte for byte as it was.
  std::string path = dir.WriteFile("Vanehold.db", garbage);
  Controller& c = Make();
  try {
    c.FormCreate();
    FAIL() << "FormCreate went on";
  } catch (const StartupError& e) {
    // rfind from position 0 matches only at the start, so this checks that the message begins with
    // the path.
    EXPECT_EQ(std::string(e.what()).rfind("Failed to open database \"" + path + "\" : ", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(test::TempDir::ReadFile(path), garbage);
}

TEST_F(ControllerTest, FormDestroyJoinsThreadsBeforeFreeingWhatTheyUse) {
  Controller& c = Make();
  c.FormCreate();
  std::atomic<bool> used_database_after_stop{false};
  // The worker sleeps until a stop is requested, then still uses the database. Seeing its write go
  // through, with SqliteDB null afterwards, shows FormDestroy joined the thread before freeing the
  // connection.
  c.Threads.Start([&c, &used_database_after_stop](std::stop_token stop) {
    while (platform::SleepFor(stop, std::chrono::hours(1))) {
    }
    // Shut-down has begun; the connection must still be there.
    c.SqliteDB->Execute("insert into userpclist(userid,pcname,pcid) values(1,'x',1)");
    used_database_after_stop = true;
  });
  c.FormDestroy();
  EXPECT_TRUE(used_database_after_stop);
  EXPECT_EQ(c.SqliteDB, nullptr);
  EXPECT_EQ(c.Threads.Count(), 0u);
}

TEST_F(ControllerTest, FormDestroyNotifiesEveryBoundFolderAndKillsTheWorkTimers) {
  Controller& c = Make();
  c.FormCreate();
  // One path contains an apostrophe and is bound as a parameter. The notifier must receive both
  // paths in table order.
  for (const char* path : {"/home/a/Docs", "/home/a/O'Brien"})
    c.SqliteDB->Execute(
        "insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(1,?,'F',1)",
        {std::string(path)});
  loop.StartTimer(kTimerProgressMonitor, std::chrono::milliseconds(100));
  loop.StartTimer(kTimerChangeIntake, std::chrono::milliseconds(10));
  notifier.Clear();
  c.FormDestroy();
  EXPECT_EQ(notifier.Paths(), (std::vector<std::string>{"/home/a/Docs", "/home/a/O'Brien"}));
  // The connection-state timer that FormCreate started is killed along with the two work timers.
  for (int timer : {kTimerProgressMonitor, kTimerChangeIntake, kTimerConnectionState})
    EXPECT_FALSE(loop.TimerActive(timer)) << timer;
}

TEST_F(ControllerTest, ExitWithoutBoundFoldersSendsNoNotification) {
  Controller& c = Make();
  c.FormCreate();
  notifier.Clear();
  c.FormDestroy();
  EXPECT_TRUE(notifier.Paths().empty());
}

TEST_F(ControllerTest, PendingTasksCountTheSevenListsOfLocalAndDownloadedWork) {
  Controller& c = Make();
  c.FormCreate();
  c.UploadFileList.Append({});
  c.DownloadFileList.Append({});
  c.CreateFolderList.Append({});
  c.RenameFolderList.Append({});
  c.DeleteFolderList.Append({});
  c.RenameFileList.Append({});
  c.DeleteFileList.Append({});
  c.CheckBothFileList.Append({});
  c.ReportFileList.Append({});
  c.ReportFolderList.Append({});
  c.SimpleFileSynchronizeList.Append({});
  // Eleven lists get one entry each but the count is 7, so four of these kinds are not counted as
  // pending.
  EXPECT_EQ(c.CountPendingTasks(), 7);
}

TEST(ControllerMessages, ExitMessageEndsTheLoop) {
  test::TempDir dir;
  platform::EventLoop loop;
  ClientEvents events;
  platform::NoopShellNotifier notifier;
  // This controller is built by hand with no FormCreate, to show the exit message alone ends the
  // loop.
  Controller c({dir.Path(), &events, &loop, &notifier, dir.PathOf("busy"), {}, {}});
  loop.SetMessageHandler([&](const platform::Message& m) { c.OnMessage(m); });
  // WMUserExits is posted from another thread, and Run returns 0.
  std::thread poster([&] { loop.Post({WMUserExits}); });
  EXPECT_EQ(loop.Run(), 0);
  poster.join();
}

TEST_F(ControllerTest, TasksHandedToTheLoopRunThereInOrderAmongItsMessages) {
  Controller& c = Make();
  std::vector<int> ran;
  std::thread other([&] {
    // RunOnLoop only posts the task. Nothing runs until ProcessPosted, and then the tasks run in
    // the order they were posted.
    c.RunOnLoop([&] { ran.push_back(1); });
    c.RunOnLoop([&] { ran.push_back(2); });
  });
  other.join();
  EXPECT_TRUE(ran.empty());
  loop.ProcessPosted();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace vh::app
