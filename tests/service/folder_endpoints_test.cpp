#include <gtest/gtest.h>

#include <regex>

#include "service/files.h"
#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;

class FolderEndpointsTest : public ::testing::Test {
 protected:
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  Client bob{service, "bob@example.com", "pw-bob"};

  // Every sub-folder as "id parent name act", in a fixed order.
  std::vector<std::string> Folders() {
    auto db = test::OpenStateOf(service);
    std::vector<std::string> out;
    for (auto rows = db->Query("SELECT folder_id, parent_id, folder_name, act, computer_id "
                               "FROM subfolders ORDER BY folder_id");
         !rows.Eof(); rows.Next())
      out.push_back(rows.AsString("folder_id") + " " + rows.AsString("parent_id") + " " +
                    rows.AsString("folder_name") + " " + rows.AsString("act") + " " +
                    rows.AsString("computer_id"));
    return out;
  }
  std::string FileAct(const std::string& name) {
    return test::OpenStateOf(service)->QueryText("SELECT act FROM files WHERE file_name = ?", {name});
  }
};

TEST_F(FolderEndpointsTest, CreateIsIdempotentAndRefusesWhatIsNotTheSignersOrNotSafe) {
  const std::string docs = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(docs, ann.root, "docs"), "1");
  const auto after_first = Folders();
  ASSERT_EQ(after_first.size(), 1u);
  EXPECT_EQ(after_first[0], docs + " " + ann.root + " docs A " + ann.pcid);

  struct Case {
    const char* what;
    const Client* who;
    std::string id, parent, name, answer;
  };
  const Case cases[] = {
      {"a retry", &ann, docs, ann.root, "docs", "1"},
      {"the id again, another name", &ann, docs, ann.root, "other", "0"},
      {"the id again, another parent", &ann, docs, docs, "docs", "0"},
      {"a root's id", &ann, ann.root, docs, "x", "0"},
      {"another account's id", &bob, docs, bob.root, "docs", "0"},
      {"another account's parent", &bob, base::NewGuidText(), ann.root, "x", "0"},
      {"unknown parent", &ann, base::NewGuidText(), base::NewGuidText(), "x", "0"},
      {"lower-case id", &ann, "0123456789abcdef0123456789abcdef", ann.root, "x", "0"},
      {"empty name", &ann, base::NewGuidText(), ann.root, "", "0"},
      {"slash", &ann, base::NewGuidText(), ann.root, "a/b", "0"},
      {"dot dot", &ann, base::NewGuidText(), ann.root, "..", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.who->CreateFolder(c.id, c.parent, c.name), c.answer) << c.what;
  EXPECT_EQ(Folders(), after_first);

  // A bad signature is refused and writes nothing.
  const std::string id = base::NewGuidText();
  auto reply = ann.Post(test::kCreateFolderPath,
                        {"userid=" + ann.userid, "folderid=" + id, "prefolderid=" + ann.root,
                         "foldername=" + base::Base64Encode("x"), "pcid=" + ann.pcid},
                        ann.userid + id + ann.root + ann.pcid, "wrong");
  EXPECT_EQ(reply.Lines().at(0), "0");
  EXPECT_EQ(Folders(), after_first);
}

TEST_F(FolderEndpointsTest, ASecondLiveFolderOfANameIsRefusedWithTheFirstOnesId) {
  const std::string docs = base::NewGuidText(), twin = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(docs, ann.root, "docs"), "1");
  const auto refused = ann.Post(test::kCreateFolderPath,
                                {"userid=" + ann.userid, "folderid=" + twin, "prefolderid=" + ann.root,
                                 "foldername=" + base::Base64Encode("docs"), "pcid=" + ann.pcid},
                                ann.userid + twin + ann.root + ann.pcid)
                           .Lines();
  ASSERT_GE(refused.size(), 2u);
  EXPECT_EQ(refused[0], "9");
  EXPECT_EQ(refused[1], docs);
  EXPECT_EQ(Folders().size(), 1u);

  EXPECT_EQ(ann.CreateFolder(docs, ann.root, "docs"), "1") << "a retry";
  EXPECT_EQ(ann.CreateFolder(twin, docs, "docs"), "1") << "the name in another folder";
  EXPECT_EQ(ann.CreateFolder(base::NewGuidText(), ann.root, "Docs"), "1") << "another name";
  ASSERT_EQ(ann.DeleteFolder(docs), "1");
  const std::string again = base::NewGuidText();
  EXPECT_EQ(ann.CreateFolder(again, ann.root, "docs"), "1") << "beside the deleted one";
  EXPECT_EQ(ann.CreateFolder(base::NewGuidText(), ann.root, "docs"), "9");
  auto live = test::OpenStateOf(service)->Query(
      "SELECT folder_id FROM subfolders WHERE parent_id = ? AND folder_name = 'docs' AND act = 'A'",
      {ann.root});
  ASSERT_EQ(live.Count(), 1);
  EXPECT_EQ(live.AsString("folder_id"), again);
}

TEST_F(FolderEndpointsTest, DeleteMarksTheWholeTreeAndItsFilesAndRenameRevivesOneFolder) {
  const std::string top = base::NewGuidText(), mid = base::NewGuidText(), low = base::NewGuidText(),
                    side = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(top, ann.root, "top"), "1");
  ASSERT_EQ(ann.CreateFolder(mid, top, "mid"), "1");
  ASSERT_EQ(ann.CreateFolder(low, mid, "low"), "1");
  ASSERT_EQ(ann.CreateFolder(side, ann.root, "side"), "1");
  ASSERT_EQ(ann.Report({low, test::ContentId("l"), "low.txt", ann.pcid, "0", "1"}).at(0), "1");
  ASSERT_EQ(ann.Report({side, test::ContentId("s"), "side.txt", ann.pcid, "0", "1"}).at(0), "1");

  ASSERT_EQ(bob.DeleteFolder(top), "0");  // not bob's
  EXPECT_EQ(FileAct("low.txt"), "A");
  ASSERT_EQ(ann.DeleteFolder(top), "1");
  ASSERT_EQ(ann.DeleteFolder(top), "1");  // a retry
  auto db = test::OpenStateOf(service);
  for (const auto& [id, act] : std::vector<std::pair<std::string, std::string>>{
           {top, "D"}, {mid, "D"}, {low, "D"}, {side, "A"}})
    EXPECT_EQ(db->QueryText("SELECT act FROM subfolders WHERE folder_id = ?", {id}), act) << id;
  EXPECT_EQ(FileAct("low.txt"), "D");
  EXPECT_EQ(FileAct("side.txt"), "A");
  EXPECT_EQ(test::CountRows(*db, "file_versions"), 2);  // versions are kept

  // Renaming re-activates that folder alone; its files stay in the recycle bin.
  ASSERT_EQ(ann.UpdateFolder(mid, "middle"), "1");
  EXPECT_EQ(db->QueryText("SELECT folder_name || act FROM subfolders WHERE folder_id = ?", {mid}), "middleA");
  EXPECT_EQ(db->QueryText("SELECT act FROM subfolders WHERE folder_id = ?", {low}), "D");

  // A folder made inside a deleted one brings its deleted parents back.
  ASSERT_EQ(ann.CreateFolder(base::NewGuidText(), low, "new"), "1");
  EXPECT_EQ(db->QueryText("SELECT act FROM subfolders WHERE folder_id = ?", {low}), "A");
  EXPECT_EQ(db->QueryText("SELECT act FROM subfolders WHERE folder_id = ?", {top}), "D");  // mid was live

  // Deleting a backup folder's root empties it into the recycle bin but keeps the root.
  ASSERT_EQ(ann.DeleteFolder(ann.root), "1");
  EXPECT_EQ(FileAct("side.txt"), "D");
  EXPECT_EQ(db->QueryText("SELECT act FROM subfolders WHERE folder_id = ?", {side}), "D");
  EXPECT_EQ(test::CountRows(*db, "folders"), 2);  // ann's and bob's roots
}

// Deleted on one computer and its name given to another folder there, then given a folder inside
// on a computer that had not heard of it: it comes back beside the other under a conflict name.
TEST_F(FolderEndpointsTest, AFolderMadeLiveAgainBesideALiveFolderOfItsNameGetsAConflictName) {
  Client laptop = ann;
  laptop.pcid = ann.SecondComputer("laptop");
  const std::string draft = base::NewGuidText(), other = base::NewGuidText(), inner = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(draft, ann.root, "draft"), "1");
  ASSERT_EQ(ann.CreateFolder(inner, draft, "inner"), "1");
  ASSERT_EQ(laptop.DeleteFolder(draft), "1");
  ASSERT_EQ(laptop.CreateFolder(other, ann.root, "draft"), "1");
  ASSERT_EQ(ann.CreateFolder(base::NewGuidText(), inner, "notes"), "1");

  auto db = test::OpenStateOf(service);
  const std::string revived = db->QueryText("SELECT folder_name FROM subfolders WHERE folder_id = ?", {draft});
  EXPECT_TRUE(std::regex_match(revived, std::regex(ann.pcname + "_[0-9]{14}_draft"))) << revived;
  for (const auto& [id, state] : std::vector<std::pair<std::string, std::string>>{
           {draft, "A 0"}, {inner, "A 0"}, {other, "A " + laptop.pcid}})
    EXPECT_EQ(db->QueryText("SELECT act || ' ' || computer_id FROM subfolders WHERE folder_id = ?", {id}), state)
        << id;
  EXPECT_EQ(db->QueryText("SELECT folder_name FROM subfolders WHERE folder_id = ?", {inner}), "inner");
}

// A computer deletes (or moves away) a folder as far as it knew it: what another computer changed
// in it since the deleter last heard from the service is not the deleter's to delete.
TEST_F(FolderEndpointsTest, ADeletionKeepsWhatAnotherComputerChangedAfterWhatTheDeleterHadSeen) {
  const std::string laptop = ann.SecondComputer("laptop");
  const std::string top = base::NewGuidText(), mid = base::NewGuidText(), other = base::NewGuidText(),
                    empty = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(top, ann.root, "top"), "1");
  ASSERT_EQ(ann.CreateFolder(mid, top, "mid"), "1");
  ASSERT_EQ(ann.CreateFolder(other, top, "other"), "1");
  ASSERT_EQ(ann.CreateFolder(empty, top, "empty"), "1");
  ASSERT_EQ(ann.Report({mid, test::ContentId("o"), "old.txt", laptop, "0", "1"}).at(0), "1");
  auto db = test::OpenStateOf(service);
  const std::string seen = "2020-01-01 00:00:00";
  ASSERT_TRUE(db->Execute("UPDATE files SET modified_at = '2000-01-01 00:00:00'"));
  ASSERT_TRUE(db->Execute("UPDATE subfolders SET modified_at = '2000-01-01 00:00:00'"));
  // Changed in the very second the deleter had seen up to: it had it.
  ASSERT_EQ(ann.Report({mid, test::ContentId("t"), "that second.txt", laptop, "0", "1"}).at(0), "1");
  ASSERT_TRUE(db->Execute("UPDATE files SET modified_at = ? WHERE file_name = 'that second.txt'", {seen}));
  ASSERT_EQ(ann.Report({mid, test::ContentId("n"), "new.txt", laptop, "0", "1"}).at(0), "1");
  ASSERT_EQ(ann.Report({other, test::ContentId("m"), "mine.txt", ann.pcid, "0", "1"}).at(0), "1");

  EXPECT_EQ(ann.DeleteFolder(top, "not a time"), "0");
  const std::vector<std::string> reply =
      ann.Post(test::kDeleteFolderPath, {"userid=" + ann.userid, "folderid=" + top, "pcid=" + ann.pcid, "seen=" + seen},
               ann.userid + top + ann.pcid)
          .Lines();
  // "1", then the folders that stay, so that the deleter makes them again.
  EXPECT_EQ(reply, (std::vector<std::string>{"1", top, mid}));

  for (const auto& [name, act] : std::vector<std::pair<std::string, std::string>>{
           {"old.txt", "D"}, {"that second.txt", "D"}, {"new.txt", "A"}, {"mine.txt", "D"}})
    EXPECT_EQ(FileAct(name), act) << name;
  // The folders that stay keep their rows as they were: a rename made meanwhile still reaches all.
  for (const auto& [id, state] : std::vector<std::pair<std::string, std::string>>{
           {top, "A 2000-01-01 00:00:00"}, {mid, "A 2000-01-01 00:00:00"}})
    EXPECT_EQ(db->QueryText("SELECT act || ' ' || modified_at FROM subfolders WHERE folder_id = ?", {id}), state)
        << id;
  for (const std::string& id : {other, empty})
    EXPECT_EQ(db->QueryText("SELECT act || ' ' || computer_id FROM subfolders WHERE folder_id = ?", {id}),
              "D " + ann.pcid)
        << id;
  EXPECT_GT(db->QueryText("SELECT modified_at FROM files WHERE file_name = 'new.txt'"), seen);
}

TEST_F(FolderEndpointsTest, UpdateRefusals) {
  const std::string docs = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(docs, ann.root, "docs"), "1");
  const auto before = Folders();
  struct Case {
    const char* what;
    const Client* who;
    std::string id, name, act, password;
  };
  const Case cases[] = {
      {"bad signature", &ann, docs, "new", "A", "wrong"},
      {"another account's folder", &bob, docs, "new", "A", ""},
      {"unknown folder", &ann, base::NewGuidText(), "new", "A", ""},
      {"act other than A", &ann, docs, "new", "D", ""},
      {"unsafe name", &ann, docs, "..", "A", ""},
  };
  for (const Case& c : cases) {
    auto reply = c.who->Post(test::kUpdateFolderPath,
                             {"userid=" + c.who->userid, "folderid=" + c.id,
                              "foldername=" + base::Base64Encode(c.name), "act=" + c.act,
                              "pcid=" + c.who->pcid},
                             c.who->userid + c.id + c.act + c.who->pcid, c.password);
    EXPECT_EQ(reply.Lines().at(0), "0") << c.what;
  }
  EXPECT_EQ(Folders(), before);
  // A delete naming another account's computer is refused too.
  auto reply = ann.Post(test::kDeleteFolderPath, {"userid=" + ann.userid, "folderid=" + docs, "pcid=" + bob.pcid},
                        ann.userid + docs + bob.pcid);
  EXPECT_EQ(reply.Lines().at(0), "0");
  EXPECT_EQ(Folders(), before);
}

// One live folder of a name in a parent: a rename into a name another live folder holds is
// refused for good with that folder's id, as a second creation is; a deleted one does not count.
TEST_F(FolderEndpointsTest, ARenameIntoANameAnotherLiveFolderHoldsIsRefusedWithThatFolder) {
  const std::string mine = base::NewGuidText(), theirs = base::NewGuidText(), gone = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(mine, ann.root, "mine"), "1");
  ASSERT_EQ(ann.CreateFolder(theirs, ann.root, "naïve café"), "1");
  ASSERT_EQ(ann.CreateFolder(gone, ann.root, "old"), "1");
  ASSERT_EQ(ann.DeleteFolder(gone), "1");
  const auto before = Folders();

  const auto reply = ann.Post(test::kUpdateFolderPath,
                              {"userid=" + ann.userid, "folderid=" + mine,
                               "foldername=" + base::Base64Encode("naïve café"), "act=A", "pcid=" + ann.pcid},
                              ann.userid + mine + "A" + ann.pcid)
                         .Lines();
  EXPECT_EQ(reply, (std::vector<std::string>{"9", theirs}));
  EXPECT_EQ(Folders(), before);
  EXPECT_EQ(ann.UpdateFolder(mine, "old"), "1");
  EXPECT_EQ(ann.UpdateFolder(mine, "old"), "1") << "its own name";
}

// A folder taking the name of a live file (made, or renamed to it) makes the file yield, as it
// would to a newer version: the name goes to the recycle bin and its content becomes a file of a
// conflict name. Both are no computer's changes, so every computer hears of them.
TEST_F(FolderEndpointsTest, AFolderTakingTheNameOfALiveFileMakesTheFileYield) {
  for (const char* name : {"report", "plan", "gone"}) {
    const test::Client::Upload file{ann.root, test::ContentId(name), name, ann.pcid, "0", "10"};
    ASSERT_EQ(ann.Report(file).at(0), "1");
  }
  ASSERT_EQ(ann.DeleteFile(ann.root, "gone"), "1");
  const std::string made = base::NewGuidText(), renamed = base::NewGuidText(), beside = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(made, ann.root, "report"), "1");
  ASSERT_EQ(ann.CreateFolder(renamed, ann.root, "other"), "1");
  ASSERT_EQ(ann.UpdateFolder(renamed, "plan"), "1");
  ASSERT_EQ(ann.CreateFolder(beside, ann.root, "gone"), "1") << "a deleted file holds no name";

  auto db = test::OpenStateOf(service);
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {made, "report"}, {renamed, "plan"}, {beside, "gone"}})
    EXPECT_EQ(db->QueryText("SELECT folder_name || ' ' || computer_id FROM subfolders WHERE folder_id = ?", {id}),
              name + " " + ann.pcid);
  std::vector<std::string> files;
  for (auto rows = db->Query("SELECT file_name, act, computer_id, content_id FROM files ORDER BY file_id");
       !rows.Eof(); rows.Next()) {
    const std::string name = rows.AsString("file_name");
    files.push_back(std::regex_replace(name, std::regex("_[0-9]{14}_"), "_<time>_") + " " + rows.AsString("act") +
                    " " + rows.AsString("computer_id") + (rows.AsString("content_id") == test::ContentId(
                                                                 name.substr(name.rfind('_') + 1)) ? "" : " other content"));
  }
  EXPECT_EQ(files, (std::vector<std::string>{"report D 0", "plan D 0", "gone D " + ann.pcid,
                                             ann.pcname + "_<time>_report A 0", ann.pcname + "_<time>_plan A 0"}));
}

}  // namespace
}  // namespace vh::service
