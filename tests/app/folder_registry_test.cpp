/*
 * Tests FolderRegistry against a running service process, one Computer per installation of a
 * shared account. Each Computer signs in, opens its own main and shell databases in its own temp
 * folder, and downloads the account's folder index. It then builds a fresh registry for every
 * call, with callbacks that record what is reconciled and what is unwatched. Tests add, bind,
 * unbind, accept and permanently remove folders. They check the binding tables, Desktop.ini marks,
 * notifier paths and the refusal notices, and often call Refresh to see what the service kept.
 * Some tests insert index rows directly to set up states the service would not produce on its own.
 */
#include "app/folder_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "index/index_download.h"
#include "platform/shell_notifier.h"
#include "base/digest.h"
#include "store/schema.h"
#include "tests/support/service_fixture.h"
#include "tests/support/temp_dir.h"
#include "web/account.h"

namespace vh::app {
namespace {

namespace fs = std::filesystem;

// Builds the expected Notice. The helper takes the topic before the arguments, while the Notice
// initializer puts the arguments second, so this keeps the test cases short when there are no
// arguments.
Notice Refusal(NoticeId id, NoticeTopic topic, std::vector<std::string> args = {}) {
  return Notice{id, std::move(args), topic};
}

// One computer of the account: its own databases, signed in to the real stand-in.
struct Computer {
  // With register_account true the account is created, otherwise it is checked with the MD5 digest
  // of the same password. Either way the result must be kAccountSignedIn, so a second Computer
  // joins the first one's account under its own computer name.
  Computer(const test::ServiceProcess& service, const std::string& name, bool register_account) {
    web::WebContext web{service.Url(), service.CertPath(), data.PathOf("VHConfig.ini"), {}};
    web::AccountInfo info;
    const int result = register_account
                           ? web::CreateUser(web, "ada@example.com", "Ada", "pw", name, info, {})
                           : web::CheckUser(web, "ada@example.com", base::MD5Text("pw"), name, info, {});
    // EXPECT rather than ASSERT, because a constructor cannot return early on failure. A failed
    // sign-in is reported and construction goes on.
    EXPECT_EQ(result, web::kAccountSignedIn);
    // Both databases live under this Computer's own data folder, so two Computers in one test
    // share nothing locally, only the service.
    main = store::OpenMainDatabase(data.Path());
    shell_db = store::OpenShellDatabase(data.Path());
    // Holds the account and computer numbers from the sign-in with the password digest. Tests swap
    // requester.web.base_url to make the service unreachable.
    requester = {web, info.account_number, info.computer_number, base::MD5Text("pw"), {}};
    // Downloads the index at once, so Named can find the account's folders, including the default
    // one, right after construction.
    Refresh();
  }

  // The account's folders as the service has them now.
  void Refresh() {
    // An ASSERT inside a void helper returns only from this helper, so a failed download is
    // recorded but the calling test keeps running.
    ASSERT_TRUE(index::GetNewData(requester.web, *main, requester.userid, requester.pcid,
                                  requester.password_digest, "", {}));
  }

  // Builds a new registry over the same databases on every call. Nothing in memory carries over
  // between registries, only the database rows and the two recorded vectors.
  FolderRegistry Registry() {
    return FolderRegistry({*main, *shell_db, requester, notifier, "/opt/vanehold/VHFolder.ico",
                           [this](const std::string& id, const std::string& path) {
                             // Records "folderid path", the same form the tests build for their
                             // expected values.
                             reconciled.push_back(id + " " + path);
                           },
                           [this](const std::string&, const std::string& path) { unwatched.push_back(path); }});
  }

  // Returns a copy of the first folder with that name. With no match it records a failure and
  // returns a default BackupFolder, so later checks see empty fields instead of crashing.
  BackupFolder Named(const std::string& name) {
    for (BackupFolder& folder : Registry().Folders())
      if (folder.name == name) return folder;
    // ADD_FAILURE rather than ASSERT, because an ASSERT cannot return a value from this helper.
    ADD_FAILURE() << "no folder " << name;
    return {};
  }

  // Counts the result rows of a query on this Computer's main database.
  int Rows(const std::string& sql, const store::Params& params = {}) {
    return main->Query(sql, params).Count();
  }

  // data holds the config and databases; disk holds the folders being backed up.
  test::TempDir data, disk;
  std::unique_ptr<store::Database> main, shell_db;
  web::Caller requester;
  platform::RecordingShellNotifier notifier;
  std::vector<std::string> reconciled, unwatched;
};

class FolderRegistryTest : public ::testing::Test {
 protected:
  // Declared before a, whose initializer uses it, so the service is running before A signs in.
  test::ServiceProcess service;
  // Computer A registers the account under the name DESK; other Computers in these tests join it
  // by checking in.
  Computer a{service, "DESK", true};
};

// CheckFolder compares plain characters, not path components. So "/srv/data2" counts as under the
// held "/srv/data", and "/srv/dat" counts as holding it.
TEST_F(FolderRegistryTest, CheckFolderComparesCharactersOfHeldFolders) {
  a.main->Execute("insert into watcherfolderlist(userid,foldername,folderid,pcid) values(1,'data','F1',1)");
  a.main->Execute("insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(1,'/srv/data','F1',1)");
  // A binding without its account row does not count.
  a.main->Execute("insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(1,'/srv/lost','F9',1)");
  // Leaves only bindings under /srv, so the results rest solely on the rows inserted above.
  a.main->Execute("delete from localwatcherfolderlist where folderpath not like '/srv/%'");
  struct Case {
    const char* path;
    FolderOverlap expected;
  } cases[] = {
      {"/srv/data", kOverlapIsHeld},        {"/srv/data/photos", kOverlapUnderHeld},
      {"/srv/data2", kOverlapUnderHeld},    {"/srv", kOverlapHoldsHeld},
      {"/srv/dat", kOverlapHoldsHeld},      {"/srv/lost", kOverlapNone},
      {"/home/ada/it's here", kOverlapNone},
  };
  // A path with a quote mark is expected to yield kOverlapNone like any other unrelated path, not
  // an error.
  FolderRegistry registry = a.Registry();
  for (const Case& c : cases) EXPECT_EQ(registry.CheckFolder(c.path), c.expected) << c.path;
}

// R heads a chain R→A→B→C→D through prefolderid, four levels below the root. KEEP's parent X is
// outside that chain.
TEST_F(FolderRegistryTest, InsertDelObjectRemovesTheWholeSubtreeOnly) {
  const char* rows[][2] = {{"R", ""}, {"A", "R"}, {"B", "A"}, {"C", "B"}, {"D", "C"}, {"KEEP", "X"}};
  for (const auto& row : rows) {
    a.main->Execute("insert into folderlist(folderid,prefolderid,foldername) values(?,?,?)", {row[0], row[1], row[0]});
    a.main->Execute("insert into localsynchronize(folderid,filename) values(?,'f')", {row[0]});
  }
  bool success = false;
  // Both tables must lose the whole chain. group_concat returns "KEEP" only if exactly that one
  // row is left in each.
  InsertDelObject(*a.main, "R", success);
  EXPECT_TRUE(success);
  EXPECT_EQ(a.main->QueryText("select group_concat(folderid) from folderlist"), "KEEP");
  EXPECT_EQ(a.main->QueryText("select group_concat(folderid) from localsynchronize"), "KEEP");
}

// A successful Add gets a 32-character folder id and writes a watcherpath row to the shell
// database. It also writes a Desktop.ini naming the icon path given to the registry, tells the
// notifier the path once, and calls the reconcile callback once.
TEST_F(FolderRegistryTest, AddAgreesWithTheServiceThenRecordsMarksAndReconciles) {
  const std::string path = a.disk.MakeDir("Projects");
  ASSERT_TRUE(a.Registry().Add(path).done);

  const BackupFolder added = a.Named("Projects");
  EXPECT_EQ(added.folder_id.size(), 32u);
  EXPECT_EQ(added.local_path, path);
  EXPECT_TRUE(added.present);
  EXPECT_FALSE(added.is_default);
  EXPECT_EQ(a.shell_db->QueryText("select local_path from watcherpath where folderid = ?", {added.folder_id}), path);
  EXPECT_NE(test::TempDir::ReadFile(path + "/Desktop.ini").find("/opt/vanehold/VHFolder.ico"), std::string::npos);
  EXPECT_EQ(a.notifier.Paths(), std::vector<std::string>{path});
  EXPECT_EQ(a.reconciled, std::vector<std::string>{added.folder_id + " " + path});

  // The service keeps it: a fresh download lists it, bound here.
  a.Refresh();
  EXPECT_EQ(a.Named("Projects").local_path, path);
}

// Every case counts watcherfolderlist rows before and after, so a refusal must leave the folder
// list unchanged.
TEST_F(FolderRegistryTest, AddRefusesWithTheMessagesAndChangesNothing) {
  const std::string held = a.disk.MakeDir("Held");
  ASSERT_TRUE(a.Registry().Add(held).done);
  const std::string inside = a.disk.MakeDir("Held/inner");
  // The whole disk folder, which contains the held folder.
  const std::string outer = a.disk.Path();
  // A different path whose last name equals a held folder's name, refused with that name as the
  // argument.
  const std::string taken = a.disk.MakeDir("elsewhere/Held");
  const std::string fresh = a.disk.MakeDir("Fresh");
  // A Desktop.ini of the user's own, which a failed Add must leave byte for byte.
  std::ofstream(fresh + "/Desktop.ini") << "[.ShellClassInfo]\nmine=1\n";

  constexpr NoticeTopic kAdd = NoticeTopic::kAddFolder;
  struct Case {
    std::string path;
    Notice refusal;
    bool unreachable = false;
  } cases[] = {
      {a.disk.PathOf("missing"), Refusal(NoticeId::kNotLocalDisk, kAdd)},
      {held, Refusal(NoticeId::kFolderHeld, kAdd)},
      {inside, Refusal(NoticeId::kFolderHeld, kAdd)},
      {outer, Refusal(NoticeId::kSubfolderHeld, kAdd)},
      {taken, Refusal(NoticeId::kNameTaken, kAdd, {"Held"})},
      {fresh, Refusal(NoticeId::kAddFailed, kAdd), true},
  };
  for (const Case& c : cases) {
    const int folders = a.Rows("select * from watcherfolderlist");
    const std::string service_url = a.requester.web.base_url;
    // The registry is built after the swap to a closed loopback port. The real URL is restored
    // straight after Add, so later cases and the final checks reach the service again.
    if (c.unreachable) a.requester.web.base_url = "https://127.0.0.1:1";
    const FolderOutcome outcome = a.Registry().Add(c.path);
    a.requester.web.base_url = service_url;
    EXPECT_FALSE(outcome.done) << c.path;
    EXPECT_EQ(outcome.refusal, c.refusal) << c.path;
    EXPECT_EQ(a.Rows("select * from watcherfolderlist"), folders) << c.path;
  }
  // The failed Add left no local binding for the fresh folder.
  EXPECT_EQ(a.Rows("select * from localwatcherfolderlist where folderpath = ?", {fresh}), 0);
  EXPECT_EQ(test::TempDir::ReadFile(fresh + "/Desktop.ini"), "[.ShellClassInfo]\nmine=1\n");
}

// B checks in as LAPTOP and sees A's folder unbound.
TEST_F(FolderRegistryTest, BindOnASecondComputerPlacesTheFolderAtTheChosenPath) {
  ASSERT_TRUE(a.Registry().Add(a.disk.MakeDir("Photos")).done);
  // B does not hold Photos yet, so it is neither present nor given a local path.
  Computer b{service, "LAPTOP", false};
  BackupFolder photos = b.Named("Photos");
  EXPECT_FALSE(photos.present);
  EXPECT_TRUE(photos.local_path.empty());
  // The index knows a sub-folder whose local path follows the root's.
  b.main->Execute("insert into folderlist(folderid,prefolderid,foldername,local_path,Act) values('SUB',?,'2026','','A')",
                  {photos.folder_id});

  const std::string target = b.disk.MakeDir("restore");
  // Binding sets the sub-folder's empty path to the chosen target joined with its name, and
  // reports the root to the reconcile callback.
  ASSERT_TRUE(b.Registry().Bind(photos, target).done);
  EXPECT_TRUE(b.Named("Photos").present);
  EXPECT_EQ(b.main->QueryText("select local_path from folderlist where folderid = 'SUB'"), target + "/2026");
  EXPECT_EQ(b.reconciled, std::vector<std::string>{photos.folder_id + " " + target});
  b.Refresh();
  // The service records B's binding without moving A's.
  EXPECT_EQ(b.Named("Photos").local_path, target);
  // A still holds it where it added it.
  a.Refresh();
  EXPECT_EQ(a.Named("Photos").local_path, a.disk.PathOf("Photos"));
}

// Unbinding removes only the Desktop.ini mark, not the user's files. It deletes the watcherpath
// row and passes the old path to the unwatch callback.
TEST_F(FolderRegistryTest, UnbindKeepsFilesAndForgetsTheBinding) {
  const std::string path = a.disk.MakeDir("Music");
  a.disk.WriteFile("Music/song.txt", "la");
  ASSERT_TRUE(a.Registry().Add(path).done);
  const BackupFolder music = a.Named("Music");

  ASSERT_TRUE(a.Registry().Unbind(music).done);
  EXPECT_TRUE(a.Named("Music").local_path.empty());
  EXPECT_EQ(a.shell_db->Query("select * from watcherpath where folderid = ?", {music.folder_id}).Count(), 0);
  EXPECT_FALSE(fs::exists(path + "/Desktop.ini"));
  EXPECT_EQ(test::TempDir::ReadFile(path + "/song.txt"), "la");
  EXPECT_EQ(a.unwatched, std::vector<std::string>{path});
  a.Refresh();
  // After a fresh download the folder is still unbound, so the service forgot the binding too.
  EXPECT_TRUE(a.Named("Music").local_path.empty());

  // The default folder never leaves, and there is nothing to tell.
  BackupFolder default_folder;
  for (BackupFolder& folder : a.Registry().Folders())
    if (folder.is_default) default_folder = folder;
  ASSERT_FALSE(default_folder.folder_id.empty());
  // For the default folder Unbind does nothing, and its refusal is empty, so callers have nothing
  // to show.
  const FolderOutcome kept = a.Registry().Unbind(default_folder);
  EXPECT_FALSE(kept.done);
  EXPECT_FALSE(kept.refusal);
}

// Another installation signed in as this computer (as after a reinstall) binds a folder: this
// one holds that binding until the user accepts it, then takes it as its own.
TEST_F(FolderRegistryTest, AWaitingBindingIsHeldUntilAcceptedThenBoundHere) {
  // Same computer name as A but checked in, not registered.
  Computer other{service, "DESK", false};
  const std::string path = other.disk.MakeDir("Shared");
  ASSERT_TRUE(other.Registry().Add(path).done);
  a.Refresh();
  const BackupFolder waiting = a.Named("Shared");
  // A sees the other installation's path only as waiting_path. It has no local binding row and
  // does not treat the folder as present.
  EXPECT_EQ(waiting.waiting_path, path);
  EXPECT_TRUE(waiting.local_path.empty());
  EXPECT_FALSE(waiting.present);
  EXPECT_EQ(a.Rows("select * from localwatcherfolderlist where folderid = ?", {waiting.folder_id}), 0);

  // Accept turns the waiting path into a local binding, writes watcherpath and reconciles it.
  ASSERT_TRUE(a.Registry().Accept(waiting).done);
  EXPECT_EQ(a.Named("Shared").local_path, path);
  EXPECT_TRUE(a.Named("Shared").waiting_path.empty());
  EXPECT_EQ(a.shell_db->QueryText("select local_path from watcherpath where folderid = ?", {waiting.folder_id}), path);
  EXPECT_EQ(a.reconciled, std::vector<std::string>{waiting.folder_id + " " + path});
  // Now this computer's own binding: the next download keeps it bound, and nothing waits.
  a.Refresh();
  EXPECT_EQ(a.Named("Shared").local_path, path);
  // Once the binding is A's own, nothing waits, so a second Accept is not done.
  EXPECT_FALSE(a.Registry().Accept(a.Named("Shared")).done);
}

// The waiting binding is inserted straight into heldbindings, so Accept's own path checks are
// exercised without the service.
TEST_F(FolderRegistryTest, AcceptRefusesAWaitingPathOtherThanWhatItShowsAndMakesNothing) {
  const std::string held = a.disk.MakeDir("Held");
  ASSERT_TRUE(a.Registry().Add(held).done);
  const std::string target = a.disk.MakeDir("target");
  fs::create_directory_symlink(target, a.disk.PathOf("link"));
  // W1 belongs to this account and computer, so Named("Waiting") finds it.
  a.main->Execute("insert into watcherfolderlist(userid,foldername,folderid,pcid) values(?,'Waiting','W1',?)",
                  {a.requester.userid, a.requester.pcid});
  constexpr NoticeTopic kAccept = NoticeTopic::kAcceptFolder;
  struct Case {
    std::string path;
    Notice refusal;
  } cases[] = {
      {"relative/path", Refusal(NoticeId::kNotPlainPath, kAccept, {"relative/path"})},
      {a.disk.PathOf("b/../c"), Refusal(NoticeId::kNotPlainPath, kAccept, {a.disk.PathOf("b/../c")})},
      {a.disk.PathOf("c/"), Refusal(NoticeId::kNotPlainPath, kAccept, {a.disk.PathOf("c/")})},
      {a.disk.PathOf("c//d"), Refusal(NoticeId::kNotPlainPath, kAccept, {a.disk.PathOf("c//d")})},
      {a.disk.PathOf("link/sub"), Refusal(NoticeId::kNotPlainPath, kAccept, {a.disk.PathOf("link/sub")})},
      {held + "/inner", Refusal(NoticeId::kFolderHeld, kAccept)},
  };
  for (const Case& c : cases) {
    // Clears the previous case's row so W1 has exactly one held binding per case.
    a.main->Execute("delete from heldbindings");
    // Each case is refused with kNotPlainPath and the path as its argument: a relative path, "..",
    // a trailing slash, a doubled slash, and a path through a symlink. A path under a held folder
    // is refused with kFolderHeld and no argument.
    a.main->Execute("insert into heldbindings(userid,folderpath,folderid,pcid) values(?,?,'W1',?)",
                    {a.requester.userid, c.path, a.requester.pcid});
    const FolderOutcome outcome = a.Registry().Accept(a.Named("Waiting"));
    EXPECT_FALSE(outcome.done) << c.path;
    EXPECT_EQ(outcome.refusal, c.refusal) << c.path;
    EXPECT_EQ(a.Rows("select * from localwatcherfolderlist where folderid = 'W1'"), 0) << c.path;
  }
  // A refusal creates no directory: not the plain-looking "c", not the nested folder, and nothing
  // through the link into target.
  EXPECT_FALSE(fs::exists(a.disk.PathOf("c")));
  EXPECT_FALSE(fs::exists(held + "/inner"));
  EXPECT_TRUE(fs::is_empty(target));
}

// Unbind on a folder that is only waiting declines the binding. The other installation's mark
// stays, and neither the notifier nor the unwatch callback is used.
TEST_F(FolderRegistryTest, UnbindDeclinesAWaitingBindingAndLeavesItsPathAlone) {
  Computer other{service, "DESK", false};
  const std::string path = other.disk.MakeDir("Shared");
  ASSERT_TRUE(other.Registry().Add(path).done);
  const std::string mark = test::TempDir::ReadFile(path + "/Desktop.ini");
  a.Refresh();
  ASSERT_TRUE(a.Registry().Unbind(a.Named("Shared")).done);
  EXPECT_EQ(test::TempDir::ReadFile(path + "/Desktop.ini"), mark);
  EXPECT_TRUE(a.notifier.Paths().empty());
  EXPECT_TRUE(a.unwatched.empty());
  a.Refresh();
  // After the download the declined binding no longer waits.
  EXPECT_TRUE(a.Named("Shared").waiting_path.empty());
}

TEST_F(FolderRegistryTest, PermanentRemovalOnlyOfAFolderNoComputerHolds) {
  ASSERT_TRUE(a.Registry().Add(a.disk.MakeDir("Old")).done);
  Computer b{service, "LAPTOP", false};
  BackupFolder old = a.Named("Old");
  BackupFolder default_folder;
  for (BackupFolder& folder : a.Registry().Folders())
    if (folder.is_default) default_folder = folder;

  constexpr NoticeTopic kRemove = NoticeTopic::kRemoveFolder;
  // What the caller checks before it asks the user, and what the removal says itself.
  EXPECT_EQ(RemovalRefusal(default_folder), Refusal(NoticeId::kDefaultNotRemovable, kRemove));
  // Old is refused here because A holds it.
  EXPECT_EQ(RemovalRefusal(old), Refusal(NoticeId::kPresentNotRemovable, kRemove));  // present here
  EXPECT_EQ(a.Registry().RemovePermanently(default_folder).refusal, Refusal(NoticeId::kDefaultNotRemovable, kRemove));
  EXPECT_EQ(a.Registry().RemovePermanently(old).refusal, Refusal(NoticeId::kPresentNotRemovable, kRemove));

  // B sees it as not present; A still holds it, so the service refuses.
  BackupFolder seen_by_b = b.Named("Old");
  // B does not hold Old, so the local check finds no reason to refuse and the request reaches the
  // service.
  EXPECT_FALSE(RemovalRefusal(seen_by_b));
  const FolderOutcome refused = b.Registry().RemovePermanently(seen_by_b);
  EXPECT_FALSE(refused.done);
  // The service refuses while another computer still holds the folder, and B keeps its row.
  EXPECT_EQ(refused.refusal, Refusal(NoticeId::kUsedElsewhere, kRemove));
  EXPECT_EQ(b.Rows("select * from watcherfolderlist where folderid = ?", {old.folder_id}), 1);

  ASSERT_TRUE(a.Registry().Unbind(old).done);
  // Puts Old and a child under it into B's folderlist, so the test can see the removal clear that
  // subtree locally.
  b.main->Execute("insert into folderlist(folderid,prefolderid,foldername) values(?,'','Old'),('CHILD',?,'c')",
                  {old.folder_id, old.folder_id});
  ASSERT_TRUE(b.Registry().RemovePermanently(seen_by_b).done);
  EXPECT_EQ(b.Rows("select * from watcherfolderlist where folderid = ?", {old.folder_id}), 0);
  // Both the folder and its child are gone from B's index.
  EXPECT_EQ(b.Rows("select * from folderlist where folderid in (?, 'CHILD')", {old.folder_id}), 0);
  a.Refresh();
  // A's fresh download no longer lists Old, so the service removed it for the whole account.
  for (const BackupFolder& folder : a.Registry().Folders()) EXPECT_NE(folder.name, "Old");
}

}  // namespace
}  // namespace vh::app
