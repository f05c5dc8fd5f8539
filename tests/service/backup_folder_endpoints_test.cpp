/*
 * Tests the backup-folder endpoints against a real service process with two signed-up clients, ann
 * and bob. Each request is checked three ways: by its "1", "0" or "9" answer, by the folders and
 * folder_bindings tables read straight from the service's database, and by the rows the client's
 * index lists. Refusal tables send many malformed or foreign requests in one loop. Each test then
 * compares a registry snapshot with the one taken before, so a refused request that still wrote a
 * row fails. The permanent-removal fixture adds S3 objects to show which contents a removal
 * deletes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/service/file_requests.h"
#include "tests/service/s3_test_support.h"

namespace vh::service {
namespace {

using test::Client;

std::string B64(const std::string& text) { return base::Base64Encode(text); }

class BackupFolderEndpointsTest : public ::testing::Test {
 protected:
  // This is declared before ann and bob because members are built in declaration order, and each
  // Client is built against this running service.
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  Client bob{service, "bob@example.com", "pw-bob"};
  // A fresh GUID per test, used as the id of the backup folder most tests add.
  const std::string work = base::NewGuidText();

  // Every backup folder as "id name account", and every binding as "id computer path".
  std::vector<std::string> Registry() {
    // Opens its own connection on each call, closed when db goes out of scope.
    auto db = test::OpenStateOf(service);
    std::vector<std::string> out;
    // Both queries are ordered, so two snapshots compare equal with == whenever their rows are the
    // same.
    for (auto rows = db->Query("SELECT folder_id, folder_name, account_id FROM folders ORDER BY folder_id");
         !rows.Eof(); rows.Next())
      out.push_back(rows.AsString("folder_id") + " " + rows.AsString("folder_name") + " " +
                    rows.AsString("account_id"));
    for (auto rows = db->Query("SELECT folder_id, computer_id, local_path FROM folder_bindings "
                               "ORDER BY folder_id, computer_id");
         !rows.Eof(); rows.Next())
      out.push_back(rows.AsString("folder_id") + " " + rows.AsString("computer_id") + " " +
                    rows.AsString("local_path"));
    return out;
  }
  // The paths (decoded) at which the computer holds `folder`, as its index lists them.
  std::vector<std::string> PathsInIndex(const Client& who, const std::string& computer,
                                        const std::string& folder) {
    std::vector<std::string> paths;
    // Rows of other folders are skipped. A path that does not decode becomes "?", so the
    // comparison fails instead of throwing.
    for (auto& row : test::IndexRows(who.Index(computer), "localwatcherfolderlist"))
      if (row["folderid"] == folder) {
        // Every matching row must belong to the computer asked about, so a binding of another
        // computer leaking into this index fails here.
        EXPECT_EQ(row["pcid"], computer);
        paths.push_back(base::Base64Decode(row["folderpath"]).value_or("?"));
      }
    return paths;
  }
};

TEST_F(BackupFolderEndpointsTest, AddCreatesAndBindsOnceAndRefusesWhatIsTakenOrMalformed) {
  ASSERT_EQ(ann.AddBackupFolder(work, B64("Work"), B64("/home/ann/Work"), ann.pcid), "1");
  const std::string sub = base::NewGuidText();
  // The sub-folder is created so that its id can be offered as a backup folder below and refused.
  ASSERT_EQ(ann.CreateFolder(sub, work, "inside"), "1");
  const auto after_add = Registry();
  EXPECT_NE(std::find(after_add.begin(), after_add.end(), work + " Work " + ann.userid), after_add.end());
  EXPECT_NE(std::find(after_add.begin(), after_add.end(), work + " " + ann.pcid + " /home/ann/Work"),
            after_add.end());
  // There are two rows: listed[0] is the folder the account already had, and listed[1] is the one
  // just added. Names stay Base64 in the index.
  auto listed = test::IndexRows(ann.Index(), "watcherfolderlist");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1]["folderid"], work);
  EXPECT_EQ(listed[1]["foldername"], B64("Work"));

  struct Case {
    const char* what;
    const Client* who;
    std::string id, name, path, pcid, password, answer;
  };
  const std::string fresh = base::NewGuidText();
  // Each case changes one thing from a good request. fresh is an unused id, so its refusals come
  // from the other fields. Only the exact retry answers "1". password is empty in every case
  // except "bad signature".
  const Case cases[] = {
      {"a retry", &ann, work, B64("Work"), B64("/home/ann/Work"), ann.pcid, "", "1"},
      {"the id again, another name", &ann, work, B64("Other"), B64("/x"), ann.pcid, "", "0"},
      {"the name taken in the account", &ann, fresh, B64("Work"), B64("/y/Work"), ann.pcid, "", "0"},
      {"the default folder's id", &ann, ann.root, B64("Root"), B64("/r"), ann.pcid, "", "0"},
      {"a sub-folder's id", &ann, sub, B64("Sub"), B64("/s"), ann.pcid, "", "0"},
      {"another account's folder id", &bob, work, B64("Work"), B64("/b"), bob.pcid, "", "0"},
      {"another account's computer", &ann, fresh, B64("Fresh"), B64("/f"), bob.pcid, "", "0"},
      {"a computer that is no number", &ann, fresh, B64("Fresh"), B64("/f"), ann.pcid + "x", "", "0"},
      {"lower-case id", &ann, "0123456789abcdef0123456789abcdef", B64("Fresh"), B64("/f"), ann.pcid, "", "0"},
      {"name not Base64", &ann, fresh, "***", B64("/f"), ann.pcid, "", "0"},
      {"empty name", &ann, fresh, "", B64("/f"), ann.pcid, "", "0"},
      {"name with a slash", &ann, fresh, B64("a/b"), B64("/f"), ann.pcid, "", "0"},
      {"name dot dot", &ann, fresh, B64(".."), B64("/f"), ann.pcid, "", "0"},
      {"path not Base64", &ann, fresh, B64("Fresh"), "***", ann.pcid, "", "0"},
      {"path not UTF-8", &ann, fresh, B64("Fresh"), B64("/\xff\xfe"), ann.pcid, "", "0"},
      {"empty path", &ann, fresh, B64("Fresh"), "", ann.pcid, "", "0"},
      {"bad signature", &ann, fresh, B64("Fresh"), B64("/f"), ann.pcid, "wrong", "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.who->AddBackupFolder(c.id, c.name, c.path, c.pcid, c.password), c.answer) << c.what;
  // The registry is unchanged after all cases, including the accepted retry, which therefore added
  // nothing.
  EXPECT_EQ(Registry(), after_add);

  // Names are unique within one account only, and compared exactly.
  const std::string bobs = base::NewGuidText(), lower = base::NewGuidText();
  EXPECT_EQ(bob.AddBackupFolder(bobs, B64("Work"), B64("/home/bob/Work"), bob.pcid), "1");
  EXPECT_EQ(ann.AddBackupFolder(lower, B64("work"), B64("/home/ann/work"), ann.pcid), "1");
  // 4 = a folder row plus a binding row for each of the two new folders.
  EXPECT_EQ(Registry().size(), after_add.size() + 4);

  // A retry after the binding went makes sure it exists again.
  ASSERT_EQ(ann.UnbindBackupFolder(work, ann.pcid), "1");
  EXPECT_TRUE(PathsInIndex(ann, ann.pcid, work).empty());
  // The same values as the first add are accepted as a retry and rebuild the binding with the
  // original path.
  EXPECT_EQ(ann.AddBackupFolder(work, B64("Work"), B64("/home/ann/Work"), ann.pcid), "1");
  EXPECT_EQ(PathsInIndex(ann, ann.pcid, work), std::vector<std::string>{"/home/ann/Work"});
}

TEST_F(BackupFolderEndpointsTest, TheWizardsFoldersAreAddedTogetherOrNotAtAll) {
  const std::string docs = base::NewGuidText(), pictures = base::NewGuidText();
  // Each entry is id|name|path closed by *. The whole list goes as one Base64 field.
  const std::string list = docs + "|My Documents|/home/ann/Documents*" + pictures + "|Favorites|/home/ann/Pictures*";
  const auto before = Registry();
  struct Case {
    const char* what;
    std::string list_field, pcid;
  };
  // Most lists start with a valid docs entry and break only later, so a refusal here also shows
  // that nothing of the valid part is kept.
  const Case refused[] = {
      {"the second name taken by the first", B64(docs + "|Docs|/a*" + pictures + "|Docs|/b*"), ann.pcid},
      {"a name taken in the account", B64(docs + "|Docs|/a*" + pictures + "|My Vanehold|/b*"), ann.pcid},
      {"no closing star", B64(docs + "|Docs|/a"), ann.pcid},
      {"a part missing", B64(docs + "|/a*"), ann.pcid},
      {"an empty path", B64(docs + "|Docs|*"), ann.pcid},
      {"a name with a slash", B64(docs + "|a/b|/a*"), ann.pcid},
      {"a bad id", B64("12|Docs|/a*"), ann.pcid},
      {"an empty list", "", ann.pcid},
      {"not Base64", "***", ann.pcid},
      {"another account's computer", B64(list), bob.pcid},
  };
  for (const Case& c : refused) EXPECT_EQ(ann.CreateBackupFolders(c.list_field, c.pcid), "0") << c.what;
  // No refused list left a folder or a binding, not even one from its valid first entry.
  EXPECT_EQ(Registry(), before);

  ASSERT_EQ(ann.CreateBackupFolders(B64(list), ann.pcid), "1");
  EXPECT_EQ(PathsInIndex(ann, ann.pcid, docs), std::vector<std::string>{"/home/ann/Documents"});
  EXPECT_EQ(PathsInIndex(ann, ann.pcid, pictures), std::vector<std::string>{"/home/ann/Pictures"});
  std::vector<std::string> names;
  for (auto& row : test::IndexRows(ann.Index(), "watcherfolderlist"))
    names.push_back(base::Base64Decode(row["foldername"]).value_or("?"));
  // The default folder comes first, then the new folders in list order.
  EXPECT_EQ(names, (std::vector<std::string>{"My Vanehold", "My Documents", "Favorites"}));
  // A retry the client did not hear answered is answered again, changing nothing.
  const auto after = Registry();
  // The same list again answers "1" and adds no row.
  EXPECT_EQ(ann.CreateBackupFolders(B64(list), ann.pcid), "1");
  EXPECT_EQ(Registry(), after);
}

TEST_F(BackupFolderEndpointsTest, BindReplacesTheComputersPathAndUnbindDropsOnlyThatBinding) {
  ASSERT_EQ(ann.AddBackupFolder(work, B64("Work"), B64("/home/ann/Work"), ann.pcid), "1");
  // pc2 is a second computer id of ann's, so bindings on two computers can be told apart.
  const std::string pc2 = ann.SecondComputer("ann-pc2");
  const std::string sub = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(sub, work, "inside"), "1");

  ASSERT_EQ(ann.BindBackupFolder(work, B64("/mnt/old/Work"), pc2), "1");
  EXPECT_EQ(PathsInIndex(ann, pc2, work), std::vector<std::string>{"/mnt/old/Work"});
  // The local directory was lost: bound again elsewhere, the old path is gone.
  ASSERT_EQ(ann.BindBackupFolder(work, B64("/srv/Wörk"), pc2), "1");
  // Rebinding replaced pc2's path only; the binding on ann.pcid is untouched.
  EXPECT_EQ(PathsInIndex(ann, pc2, work), std::vector<std::string>{"/srv/Wörk"});
  EXPECT_EQ(PathsInIndex(ann, ann.pcid, work), std::vector<std::string>{"/home/ann/Work"});

  const auto before = Registry();
  struct Case {
    const char* what;
    const Client* who;
    std::string id, path, pcid, password;
  };
  const Case bind_refusals[] = {
      {"a sub-folder", &ann, sub, B64("/p"), pc2, ""},
      {"unknown folder", &ann, base::NewGuidText(), B64("/p"), pc2, ""},
      {"another account's folder", &bob, work, B64("/p"), bob.pcid, ""},
      {"another account's computer", &ann, work, B64("/p"), bob.pcid, ""},
      {"path not Base64", &ann, work, "***", pc2, ""},
      {"empty path", &ann, work, "", pc2, ""},
      {"bad signature", &ann, work, B64("/p"), pc2, "wrong"},
  };
  for (const Case& c : bind_refusals)
    EXPECT_EQ(c.who->BindBackupFolder(c.id, c.path, c.pcid, c.password), "0") << c.what;
  // The same Case type is reused with path left empty, since unbind takes no path.
  const Case unbind_refusals[] = {
      {"the default folder", &ann, ann.root, "", ann.pcid, ""},
      {"a sub-folder", &ann, sub, "", pc2, ""},
      {"unknown folder", &ann, base::NewGuidText(), "", pc2, ""},
      {"another account's folder", &bob, work, "", bob.pcid, ""},
      {"another account's computer", &ann, work, "", bob.pcid, ""},
      {"bad signature", &ann, work, "", pc2, "wrong"},
  };
  for (const Case& c : unbind_refusals)
    EXPECT_EQ(c.who->UnbindBackupFolder(c.id, c.pcid, c.password), "0") << c.what;
  EXPECT_EQ(Registry(), before);

  ASSERT_EQ(ann.UnbindBackupFolder(work, pc2), "1");
  EXPECT_TRUE(PathsInIndex(ann, pc2, work).empty());
  EXPECT_EQ(PathsInIndex(ann, ann.pcid, work), std::vector<std::string>{"/home/ann/Work"});
  EXPECT_EQ(ann.UnbindBackupFolder(work, pc2), "1");  // nothing left to remove
  // The folder stays in the account, with its files and folders.
  auto listed = test::IndexRows(ann.Index(pc2), "watcherfolderlist");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1]["folderid"], work);
  // The one row left is sub, created inside work, so unbinding kept the folder's tree.
  EXPECT_EQ(test::CountRows(*test::OpenStateOf(service), "subfolders"), 1);
}

class BackupFolderPermanentRemovalTest : public BackupFolderEndpointsTest {
 protected:
  test::S3Account StorageOf(const Client& who) { return test::S3AccountOf(service, who.userid); }
  // Returns the HTTP status of the storage request: 200 when the object is stored or found, and
  // 404 from HeadObject once it is gone.
  long PutObject(const test::S3Account& owner, const std::string& content) {
    return test::PutContentObject(service, owner, content, "bytes of " + content);
  }
  long HeadObject(const test::S3Account& owner, const std::string& content) {
    return test::HeadContentObject(service, owner, content);
  }
};

TEST_F(BackupFolderPermanentRemovalTest, WaitsForEveryBindingThenDeletesTheTreeAndTheContentsOnlyItUsed) {
  ASSERT_EQ(ann.AddBackupFolder(work, B64("Work"), B64("/home/ann/Work"), ann.pcid), "1");
  const std::string pc2 = ann.SecondComputer("ann-pc2");
  // a and b form a chain inside work, while kept sits under the default folder, outside the tree
  // to be removed.
  const std::string a = base::NewGuidText(), b = base::NewGuidText(), kept = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(a, work, "a"), "1");
  ASSERT_EQ(ann.CreateFolder(b, a, "b"), "1");
  ASSERT_EQ(ann.CreateFolder(kept, ann.root, "kept"), "1");
  const std::string only_here = test::ContentId("only-here"), older = test::ContentId("older"),
                    shared = test::ContentId("shared");
  // only_here is named only inside work, and older and shared are two versions of deep.txt in b.
  // shared is also named by keep.txt outside the tree, which is why removal must keep it.
  ASSERT_EQ(ann.Report({work, only_here, "top.txt", ann.pcid, "0", "9"}).at(0), "1");
  ASSERT_EQ(ann.Report({b, older, "deep.txt", ann.pcid, "0", "5"}).at(0), "1");
  ASSERT_EQ(ann.Report({b, shared, "deep.txt", ann.pcid, "1", "6"}).at(0), "5");
  ASSERT_EQ(ann.Report({kept, shared, "keep.txt", ann.pcid, "0", "6"}).at(0), "1");
  ASSERT_EQ(ann.DeleteFolder(a), "1");  // what is in the recycle bin goes too

  const auto ann_s3 = StorageOf(ann), bob_s3 = StorageOf(bob);
  for (const auto& content : {only_here, older, shared}) ASSERT_EQ(PutObject(ann_s3, content), 200);
  // Bob's storage gets an object with the same content id, to show that removal deletes only
  // within ann's storage.
  ASSERT_EQ(PutObject(bob_s3, only_here), 200);

  // Held by two computers, then by the other one only: "9", nothing changes.
  auto db = test::OpenStateOf(service);
  ASSERT_EQ(ann.BindBackupFolder(work, B64("/mnt/Work"), pc2), "1");
  // While any binding remains the answer is "9", and the counts stay at 3 sub-folders (a, b, kept)
  // and 4 file versions.
  const auto expect_still_held = [&](const char* when) {
    EXPECT_EQ(ann.RemoveBackupFolder(work), "9") << when;
    EXPECT_EQ(test::CountRows(*db, "subfolders"), 3) << when;
    EXPECT_EQ(test::CountRows(*db, "file_versions"), 4) << when;
    EXPECT_EQ(HeadObject(ann_s3, only_here), 200) << when;
  };
  expect_still_held("held by both computers");
  ASSERT_EQ(ann.UnbindBackupFolder(work, ann.pcid), "1");
  expect_still_held("held by the other computer");
  ASSERT_EQ(ann.UnbindBackupFolder(work, pc2), "1");

  const auto before = Registry();
  struct Case {
    const char* what;
    const Client* who;
    std::string id, iswatcherdir, password;
  };
  const Case refusals[] = {
      {"iswatcherdir not Y", &ann, work, "N", ""},
      {"the default folder", &ann, ann.root, "Y", ""},
      {"a sub-folder", &ann, a, "Y", ""},
      {"unknown folder", &ann, base::NewGuidText(), "Y", ""},
      {"another account's folder", &bob, work, "Y", ""},
      {"bad signature", &ann, work, "Y", "wrong"},
  };
  for (const Case& c : refusals)
    EXPECT_EQ(c.who->RemoveBackupFolder(c.id, c.iswatcherdir, c.password), "0") << c.what;
  EXPECT_EQ(Registry(), before);
  EXPECT_EQ(test::CountRows(*db, "file_versions"), 4);

  ASSERT_EQ(ann.RemoveBackupFolder(work), "1");
  EXPECT_EQ(db->QueryText("SELECT count(*) FROM folders WHERE folder_id = ?", {work}), "0");
  // Only kept is left: a and b went with work, although a was in the recycle bin.
  EXPECT_EQ(db->QueryText("SELECT group_concat(folder_id) FROM subfolders"), kept);
  EXPECT_EQ(db->QueryText("SELECT group_concat(file_name) FROM files"), "keep.txt");
  // shared survives as the only version because keep.txt names it. The rows for older and
  // only_here are gone.
  EXPECT_EQ(db->QueryText("SELECT group_concat(content_id) FROM file_versions"), shared);
  EXPECT_EQ(HeadObject(ann_s3, only_here), 404);
  EXPECT_EQ(HeadObject(ann_s3, older), 404);
  EXPECT_EQ(HeadObject(ann_s3, shared), 200);  // keep.txt still names it
  EXPECT_EQ(HeadObject(bob_s3, only_here), 200);  // another account's object
  for (auto& row : test::IndexRows(ann.Index(), "watcherfolderlist")) {
    EXPECT_NE(row["folderid"], work);
  }
  EXPECT_EQ(ann.RemoveBackupFolder(work), "0");  // gone

  // The service log names the outcome of each request, never a request's value.
  const std::string log = test::TempDir::ReadFile(service.DataDir() + "/service.log");
  // These texts come from the requests refused above: the still-bound answers and the "N" case.
  EXPECT_NE(log.find("folder still bound"), std::string::npos);
  EXPECT_NE(log.find("bad iswatcherdir"), std::string::npos);
  EXPECT_EQ(log.find("/home/ann/Work"), std::string::npos);
}

}  // namespace
}  // namespace vh::service
