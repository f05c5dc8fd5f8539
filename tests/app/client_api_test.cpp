/*
 * Tests ClientApi, the asynchronous front of a Controller. Each call hands its answer to a
 * completion callback, and the fixture's Await waits for that answer and returns its value. The
 * tests check that options are stored and take effect at once, that unlinking ends the run before
 * anything is erased, how status counts queued work and reports account space, that folder
 * commands are refused before sign-in, how folder trees are counted, and that answers to questions
 * reach their callback only on the loop. Every test builds its controller through Started, so
 * FormCreate has opened the databases and configuration before the API touches them.
 */
#include "app/client_api.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/computer_unlink.h"
#include "platform/autostart.h"
#include "store/config.h"
#include "tests/platform/scoped_env.h"
#include "tests/app/controller_test_fixture.h"

namespace vh::app {
namespace {

class ClientApiTest : public ControllerTest {
 protected:
  // Make builds a controller on the fixture's directory and loop. FormCreate then prepares the
  // shared state the API reads, so no ClientApi call comes before it.
  Controller& Started() {
    Controller& c = Make();
    c.FormCreate();
    return c;
  }
};

TEST_F(ClientApiTest, OptionsAreStoredAndTakeEffectAtOnce) {
  // The configuration home is pointed into the test directory, so the autostart check and the
  // entry path see an empty home of their own rather than the user's.
  const test::ScopedEnv config_home("XDG_CONFIG_HOME", dir.MakeDir("config"));
  Controller& c = Started();
  ClientApi api(c);
  const ClientOptions defaults = Await<ClientOptions>([&](auto done) { api.ReadOptions(done); });
  EXPECT_TRUE(defaults.automatically);
  EXPECT_TRUE(defaults.inform);
  // With nothing stored yet, logging in automatically and informing both default to true.
  EXPECT_FALSE(defaults.run_at_startup) << "no autostart entry yet";

  ClientOptions changed;
  changed.run_at_startup = true;
  changed.automatically = false;
  changed.inform = false;
  changed.connection_speed = 3;
  changed.proxy_type = store::kProxyByHand;
  changed.proxy = {"proxy.lan", "3128", "bob", "secret"};
  // A true answer means the options were stored. The checks that follow look in three places: the
  // controller's flags in memory, the autostart entry and the configuration file.
  ASSERT_TRUE(Await<bool>([&](auto done) { api.WriteOptions(changed, done); }));
  EXPECT_FALSE(c.flags.inform);
  EXPECT_FALSE(c.flags.login_automatically);
  EXPECT_TRUE(platform::IsAutostartEnabled());
  const store::StartOptions stored = store::ReadConfig(ConfigPath());
  EXPECT_FALSE(stored.inform);
  EXPECT_FALSE(stored.automatically);
  // The next request goes through the proxy.
  const auto proxy = store::ReadProxySettings(ConfigPath(), c.MachineKey());
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->server, "proxy.lan");
  // Reading the options again returns what was written, including the proxy password as typed.
  const ClientOptions read = Await<ClientOptions>([&](auto done) { api.ReadOptions(done); });
  EXPECT_TRUE(read.run_at_startup);
  EXPECT_FALSE(read.inform);
  EXPECT_FALSE(read.automatically);
  EXPECT_EQ(read.connection_speed, 3);
  EXPECT_EQ(read.proxy.password, "secret");

  // Turning startup off must remove the entry file, not just leave a disabled entry behind.
  changed.run_at_startup = false;
  ASSERT_TRUE(Await<bool>([&](auto done) { api.WriteOptions(changed, done); }));
  EXPECT_FALSE(std::filesystem::exists(platform::AutostartEntryPath()));
}

// The run ends first; only then, with no worker left to write them, are the tables emptied and
// the configuration removed.
TEST_F(ClientApiTest, UnlinkEndsTheRunThenForgetsTheAccountAndEveryTable) {
  Controller& c = Started();
  ClientApi api(c);
  // Every table the unlink empties gets a default row. The localbindings row is inserted
  // separately below with explicit folder values.
  for (const char* table : kUnlinkedTables) {
    if (std::string_view(table) == "localbindings") continue;
    ASSERT_TRUE(c.SqliteDB->Execute(std::string("insert into ") + table + " default values")) << table;
  }
  ASSERT_TRUE(c.SqliteDB->Execute("insert into localbindings(folderid, folderpath) values('F1', '/home/ann/Docs')"));
  ASSERT_TRUE(store::SaveLoginAutomatically(ConfigPath(), true));

  // A true answer only starts the unlink. The run then ends with kRunEndedUnlinked, and the
  // configuration still exists until FormDestroy.
  ASSERT_TRUE(Await<bool>([&](auto done) { api.Unlink(done); }));
  EXPECT_EQ(loop.Run(), kRunEndedUnlinked);
  EXPECT_TRUE(std::filesystem::exists(ConfigPath())) << "not before the engine has ended";
  // FormDestroy is the step that empties the tables and removes the configuration, after the
  // workers are gone.
  c.FormDestroy();

  EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
  // The database file is opened again on its own to show each table now counts zero rows.
  const auto db = store::Database::Open(dir.PathOf("Vanehold.db"), "");
  for (const char* table : kUnlinkedTables)
    EXPECT_EQ(db->QueryText(std::string("select count(*) from ") + table), "0") << table;
}

TEST_F(ClientApiTest, StatusCountsThePendingWorkByKind) {
  Controller& c = Started();
  ClientApi api(c);
  // Three queued uploads plus nUpdateTastCount of 2 give uploads 5, and uploads_running reports
  // the 2. ReportFileList and ReportFolderList together give changes_from_elsewhere 2.
  for (int i = 0; i < 3; ++i) c.UploadFileList.Append({});
  c.nUpdateTastCount = 2;
  c.DownloadFileList.Append({});
  c.CreateFolderList.Append({});
  c.DeleteFileList.Append({});
  c.ReportFileList.Append({});
  c.ReportFolderList.Append({});
  // With the disconnected flag set, the phase stays kConnecting and connected is false.
  c.flags.disconnected = true;
  const ClientStatus status = Await<ClientStatus>([&](auto done) { api.Status(done); });
  EXPECT_EQ(status.phase, Phase::kConnecting);
  EXPECT_FALSE(status.connected);
  EXPECT_EQ(status.pending.uploads, 5);
  EXPECT_EQ(status.pending.uploads_running, 2);
  EXPECT_EQ(status.pending.downloads, 1);
  EXPECT_EQ(status.pending.folder_creations, 1);
  EXPECT_EQ(status.pending.file_deletions, 1);
  EXPECT_EQ(status.pending.changes_from_elsewhere, 2);
  EXPECT_TRUE(status.folders.empty());
}

TEST_F(ClientApiTest, StatusGivesTheAccountsSpaceAsLastSignedIn) {
  Controller& c = Started();
  ClientApi api(c);
  // The account fields appear in status.space exactly as set. active_bytes is expected to be 0
  // because no folder is bound.
  c.account.quota_gib = "2";
  c.account.registration_time = "2024-03-05 10:20:30";
  c.account.used_bytes = 1'900'000'000;
  const SpaceFigures space = Await<ClientStatus>([&](auto done) { api.Status(done); }).space;
  EXPECT_EQ(space.quota_gib, "2");
  EXPECT_EQ(space.used_bytes, 1'900'000'000);
  EXPECT_EQ(space.registration_time, "2024-03-05 10:20:30");
  EXPECT_EQ(space.active_bytes, 0);  // nothing indexed yet
}

TEST_F(ClientApiTest, FolderCommandsWaitForASignIn) {
  Controller& c = Started();
  ClientApi api(c);
  // Without a sign-in, AddFolder finishes with done false and a kNotSignedIn notice whose topic is
  // kAddFolder.
  const FolderOutcome outcome = Await<FolderOutcome>([&](auto done) { api.AddFolder(dir.MakeDir("Docs"), done); });
  EXPECT_FALSE(outcome.done);
  EXPECT_EQ(outcome.refusal, (Notice{NoticeId::kNotSignedIn, {}, NoticeTopic::kAddFolder}));
}

TEST_F(ClientApiTest, CountFolderCountsTheTreeAwayFromTheCaller) {
  Controller& c = Started();
  ClientApi api(c);
  // The tree holds a.txt with 1000 bytes and sub/.b with 1500 bytes. So Docs counts 2 files, 1
  // folder and 2500 bytes, and the dot-file is counted. A missing path and an empty path both give
  // an empty count.
  dir.WriteFile("Docs/a.txt", std::string(1000, 'a'));
  dir.WriteFile("Docs/sub/.b", std::string(1500, 'b'));
  const struct {
    std::string path;
    FolderCount count;
  } cases[] = {
      {dir.PathOf("Docs"), FolderCount{2, 1, 2500}},
      {dir.PathOf("Docs/sub"), FolderCount{1, 0, 1500}},
      {dir.PathOf("gone"), FolderCount{}},
      {"", FolderCount{}},
  };
  // Each case is awaited on its own, since CountFolder answers only through the callback.
  for (const auto& [path, count] : cases)
    EXPECT_EQ(Await<FolderCount>([&](auto done) { api.CountFolder(path, done); }), count) << path;
}

TEST_F(ClientApiTest, AnAnswerReachesItsQuestionOnTheLoop) {
  Controller& c = Started();
  ClientApi api(c);
  std::vector<bool> answers;
  // Ask records one Question and remembers the callback under its id.
  c.Ask(QuestionKind::kSignInAgain, {"ann"}, [&](bool yes) { answers.push_back(yes); });
  ASSERT_EQ(recorded.Of<Question>().size(), 1u);
  // An unknown id is ignored. The first answer to the real id is accepted, and a second answer to
  // it is dropped.
  api.AnswerQuestion(recorded.Of<Question>()[0].id + 1, true);  // no such question
  api.AnswerQuestion(recorded.Of<Question>()[0].id, true);
  api.AnswerQuestion(recorded.Of<Question>()[0].id, false);  // answered already
  // No callback has run yet, because an accepted answer only posts to the loop. After
  // ProcessPosted, exactly the one true has arrived.
  EXPECT_TRUE(answers.empty());
  loop.ProcessPosted();
  EXPECT_EQ(answers, std::vector<bool>{true});
}

}  // namespace
}  // namespace vh::app
