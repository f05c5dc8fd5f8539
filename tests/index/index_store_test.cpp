/*
 * Tests StoreIndex, which writes a parsed index document into the main database for user 7 on
 * computer 3 as one transaction. Each test opens a fresh database and records that this computer
 * bound ROOT1 at /home/alice/Documents. Store renders an IndexReply to XML, parses it and stores
 * it, so every case passes through the same parser the download uses. The cases cover replacing
 * account tables, merging file rows while keeping local paths, holding bindings not made here,
 * keeping old times when none arrive, and rolling back on a failing insert.
 */
#include "index/index_store.h"

#include <gtest/gtest.h>

#include "index/index_document.h"
#include "store/local_bindings.h"
#include "store/schema.h"
#include "tests/index/index_db.h"
#include "tests/index/index_reply.h"
#include "tests/support/temp_dir.h"

namespace vh::index {
namespace {

using test::FileXml;
using test::IndexReply;
using test::Rows;
using Lines = std::vector<std::string>;

constexpr std::int64_t kUser = 7;
constexpr std::int64_t kPc = 3;

class IndexStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this recorded binding, the full reply's localwatcherfolderlist row would be held
    // instead of stored.
    db_ = store::OpenMainDatabase(dir_.Path());
    // The full reply's binding is one this computer made.
    ASSERT_TRUE(store::RecordBinding(*db_, "ROOT1", "/home/alice/Documents"));
  }

  // Fails the test with the parser's message if the XML does not parse, and returns false then or
  // when storing fails.
  bool Store(const IndexReply& reply) {
    std::string error;
    const auto doc = ParseIndexDocument(reply.Xml(), error);
    EXPECT_TRUE(doc.has_value()) << error;
    return doc && StoreIndex(*db_, *doc, kUser, kPc);
  }

  // Every added file has version 1, size 10, pcid 3 and an all-ones s3fileid; the merge tests
  // compare replies against exactly these values.
  void AddFile(const std::string& folderid, const std::string& name, const std::string& local_path,
               const std::string& act = "A") {
    ASSERT_TRUE(db_->Execute("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,"
                             "filesize,pcid,lastmodifiedtime) values(7,'11111111111111111111111111111111',?,?,?,?,1,"
                             "10,3,'2010-01-01 00:00:00')",
                             {folderid, local_path, act, name}));
  }

  // A little of everything that a download replaces.
  void FillOldAccountRows() {
    // One row in each table a download replaces, using ids (OLD, OLDROOT, 81 to 84, computer 9)
    // that never appear in a reply, so any row that survives shows up.
    for (const char* sql : {
             "insert into folderlisttmp(userid,folderid,prefolderid,local_path,foldername,Act,lastmodifiedtime,pcid) "
             "values(7,'OLD','ROOT1','','old','A','2010-01-01 00:00:00',3)",
             "insert into userpclist(userid,pcname,pcid) values(7,'old pc',9)",
             "insert into watcherfolderlist(userid,foldername,folderid,pcid) values(7,'Old','OLDROOT',9)",
             "insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(7,'/old','OLDROOT',3)",
             "insert into heldbindings(userid,folderpath,folderid,pcid) values(7,'/held','OLDHELD',3)",
             "insert into vhgroup(groupid,userid,gname) values(81,7,'Old group')",
             "insert into vhfriend(friendid,userid,groupid,fname,email) values(82,7,81,'Old friend','o@example.org')",
             "insert into sharefolder(sharefolderid,userid,status,folderid) values(83,7,1,'OLD')",
             "insert into sharefolderfriend(id,userid,sharefolderid,friendid,email) values(84,7,83,82,'o@example.org')",
             "insert into userlastupdate(userid,lastupdatetime,reporttime,pcid) "
             "values(7,'2011-01-01 00:00:00','2011-01-02 00:00:00',3)"}) {
      ASSERT_TRUE(db_->Execute(sql)) << sql;
    }
  }

  vh::test::TempDir dir_;
  std::unique_ptr<store::Database> db_;
};

TEST_F(IndexStoreTest, AFullIndexFillsEveryTable) {
  FillOldAccountRows();
  ASSERT_TRUE(Store(test::FullReply()));

  // ROOT1 has an empty prefolderid, and local_path is empty because the service sends none.
  EXPECT_EQ(Rows(*db_, "select * from folderlisttmp order by rowid"),
            (Lines{"7|ROOT1|||Documents|A|2011-03-01 10:00:00|3",
                   "7|SUB1|ROOT1||Déjà vu l'été|A|2011-03-01 10:00:00|3"}));
  // No file was on disk here before, so both rows have an empty local_path.
  EXPECT_EQ(Rows(*db_, "select * from localsynchronize order by rowid"),
            (Lines{"7|0123456789abcdef0123456789abcdef|ROOT1||A|notes.txt|2|1234|4|2011-03-02 11:00:00",
                   "7|fedcba9876543210fedcba9876543210|SUB1||E|O'Brien – plan.odt|5|99|4|2011-03-02 11:00:00"}));
  // The reply's lastlogintime becomes both lastupdatetime and reporttime, replacing the old row.
  EXPECT_EQ(Rows(*db_, "select * from userlastupdate"), (Lines{"7|2011-03-04 05:06:07|2011-03-04 05:06:07|3"}));
  EXPECT_EQ(Rows(*db_, "select * from userpclist order by rowid"), (Lines{"7|desk|3", "7|Laptop ünd Co|4"}));
  EXPECT_EQ(Rows(*db_, "select userid,foldername,folderid,lastmodifiedtime,pcid from watcherfolderlist order by id"),
            (Lines{"7|Documents|ROOT1|2011-01-01 08:00:00|3", "7|My Vanehold|ROOT2|2011-01-01 08:00:00|4"}));
  EXPECT_EQ(Rows(*db_, "select * from localwatcherfolderlist"), (Lines{"7|/home/alice/Documents|ROOT1|3"}));
  EXPECT_EQ(Rows(*db_, "select * from vhgroup order by rowid"),
            (Lines{"11|7|Family|2010-12-24 18:00:00", "12|7|Work|2010-12-24 18:00:00"}));
  // An empty Activetime is stored as null, not as an empty string.
  EXPECT_EQ(Rows(*db_, "select * from vhfriend order by rowid"),
            (Lines{"21|7|11|Bob|bob@example.org|2010-12-25 09:30:00|2011-03-01 09:00:00",
                   "22|7|0|Carol|carol@example.org|2010-12-25 09:30:00|<null>",
                   "23|7|12|Dan|dan@example.org|2010-12-25 09:30:00|2011-02-01 09:00:00"}));
  EXPECT_EQ(Rows(*db_, "select * from sharefolder"),
            (Lines{"31|7|1|SUB1|alice|Alice Ödegaard|tok3n|Have a look|2011-02-02 12:00:00"}));
  EXPECT_EQ(Rows(*db_, "select * from sharefolderfriend order by rowid"),
            (Lines{"41|7|31|21|bob@example.org|2011-02-03 13:00:00", "42|7|31|23|dan@example.org|2011-02-03 13:00:00"}));
  // A successful store leaves no transaction open.
  EXPECT_FALSE(db_->InTransaction());
}

// The local path says the version the row names was on disk here; it stays only while the
// service still names that version and content.
TEST_F(IndexStoreTest, FilesAreMergedKeepingLocalPathsOfTheVersionsHeld) {
  AddFile("F", "kept.txt", "/home/alice/Documents/kept.txt");
  AddFile("F", "edited.txt", "/home/alice/Documents/edited.txt");
  AddFile("F", "same version.txt", "/home/alice/Documents/same version.txt");
  AddFile("F", "gone.txt", "/home/alice/Documents/gone.txt");
  AddFile("F", "untouched.txt", "/home/alice/Documents/untouched.txt");
  IndexReply reply;
  reply.Row("s3synchronize", FileXml("F", "kept.txt", "E", "11111111111111111111111111111111", "1", "20"))
      .Row("s3synchronize", FileXml("F", "edited.txt", "E", "22222222222222222222222222222222", "2", "20"))
      .Row("s3synchronize", FileXml("F", "same version.txt", "E", "22222222222222222222222222222222", "1", "20"))
      .Row("s3synchronize", FileXml("F", "gone.txt", "D", "11111111111111111111111111111111", "1", "10"))
      .Row("s3synchronize", FileXml("F", "never seen.txt", "D"))  // deleted before this computer knew it
      .Row("s3synchronize", FileXml("F", "new.txt", "A", "33333333333333333333333333333333", "1", "30"))
      .Row("s3synchronize", FileXml("G", "kept.txt", "R", "44444444444444444444444444444444", "4", "40"));
  ASSERT_TRUE(Store(reply));
  // Rows are matched by folder and file name. kept.txt and gone.txt keep their path because
  // s3fileid and version match the file held, while act, size, pcid and time are updated.
  // edited.txt (new content, version 2) and same version.txt (new content, same version) lose it.
  // untouched.txt, not listed, stays as it was. A deleted row never held here is not added, and
  // G's kept.txt is a separate row appended after new.txt.
  EXPECT_EQ(Rows(*db_, "select folderid,filename,local_path,act,s3fileid,version,filesize,pcid,lastmodifiedtime "
                       "from localsynchronize order by rowid"),
            (Lines{"F|kept.txt|/home/alice/Documents/kept.txt|E|11111111111111111111111111111111|1|20|4|2011-03-02 11:00:00",
                   "F|edited.txt||E|22222222222222222222222222222222|2|20|4|2011-03-02 11:00:00",
                   "F|same version.txt||E|22222222222222222222222222222222|1|20|4|2011-03-02 11:00:00",
                   "F|gone.txt|/home/alice/Documents/gone.txt|D|11111111111111111111111111111111|1|10|4|2011-03-02 11:00:00",
                   "F|untouched.txt|/home/alice/Documents/untouched.txt|A|11111111111111111111111111111111|1|10|3|2010-01-01 00:00:00",
                   "F|new.txt||A|33333333333333333333333333333333|1|30|4|2011-03-02 11:00:00",
                   "G|kept.txt||R|44444444444444444444444444444444|4|40|4|2011-03-02 11:00:00"}));
}

// An empty reply leaves all nine tables empty; localsynchronize and userlastupdate are left out
// because they merge or keep their old value instead.
TEST_F(IndexStoreTest, WhatTheReplyNoLongerListsIsGone) {
  FillOldAccountRows();
  ASSERT_TRUE(Store(IndexReply()));
  for (const char* table : {"folderlisttmp", "userpclist", "watcherfolderlist", "localwatcherfolderlist",
                            "heldbindings", "vhgroup", "vhfriend", "sharefolder", "sharefolderfriend"}) {
    EXPECT_EQ(Rows(*db_, std::string("select * from ") + table), Lines{}) << table;
  }
}

// Only a binding this computer made is synced; the service's word alone (a reinstall, another
// installation signed in as this computer, a replayed request) leaves it waiting.
TEST_F(IndexStoreTest, BindingsThisComputerDidNotMakeAreHeld) {
  const std::string desktop_folder = "/home/alice/Desktop/My VaneHold";
  ASSERT_TRUE(store::RecordDefaultFolderBinding(*db_, desktop_folder));
  struct Case {
    const char* folderid;
    std::string path;
    bool bound;
  } cases[] = {
      {"ROOT1", "/home/alice/Documents", true},
      {"ROOT1", "/", false},                        // made here, but somewhere else
      {"ROOT1", "/home/alice/Documents/", false},   // not the path it was made at
      {"ROOT2", desktop_folder, true},              // the default folder where sign-in asked for it
      {"ROOT2", "/home/alice", false},
      {"PHOTOS", desktop_folder, false},            // sign-in asked for the default folder only
      {"", desktop_folder, false},
      {"NEW", "/home/alice/Documents", false},      // another folder at a path made here
  };
  // Each case stores a whole reply, which replaces the previous case's binding, so at most one row
  // ends up across the two tables.
  for (const Case& c : cases) {
    IndexReply reply;
    reply.Row("watcherfolderlist", test::BackupFolderXml("Documents", "ROOT1", "3"))
        .Row("watcherfolderlist", test::BackupFolderXml("My Vanehold", "ROOT2", "4"))
        .Row("watcherfolderlist", test::BackupFolderXml("Photos", "PHOTOS", "4"))
        .Row("localwatcherfolderlist", test::LocalBackupFolderXml(c.path, c.folderid));
    ASSERT_TRUE(Store(reply));
    // Expected row is user, path, folder id and computer 3; it lands in exactly one of the two
    // tables.
    const Lines row{"7|" + c.path + "|" + c.folderid + "|3"};
    const std::string which = std::string(c.folderid) + " at " + c.path;
    EXPECT_EQ(Rows(*db_, "select * from localwatcherfolderlist"), c.bound ? row : Lines{}) << which;
    EXPECT_EQ(Rows(*db_, "select * from heldbindings"), c.bound ? Lines{} : row) << which;
  }
}

TEST_F(IndexStoreTest, AnEmptyLastLoginTableKeepsTheOldTimes) {
  FillOldAccountRows();
  // An empty lastlogintime table leaves the old row untouched; a row then replaces both times.
  ASSERT_TRUE(Store(IndexReply()));
  EXPECT_EQ(Rows(*db_, "select * from userlastupdate"), (Lines{"7|2011-01-01 00:00:00|2011-01-02 00:00:00|3"}));

  IndexReply reply;
  reply.Row("lastlogintime", test::LastLoginXml("2011-05-05 05:05:05"));
  ASSERT_TRUE(Store(reply));
  EXPECT_EQ(Rows(*db_, "select * from userlastupdate"), (Lines{"7|2011-05-05 05:05:05|2011-05-05 05:05:05|3"}));
}

TEST_F(IndexStoreTest, AFailingStatementLeavesEverythingAsItWas) {
  FillOldAccountRows();
  AddFile("ROOT1", "notes.txt", "/home/alice/Documents/notes.txt");
  IndexReply reply = test::FullReply();
  // ROOT2 has no recorded binding, so this extra row goes to heldbindings and that table's insert
  // also runs.
  reply.Row("localwatcherfolderlist", test::LocalBackupFolderXml("/home/alice/Elsewhere", "ROOT2"));
  // Each table broken in turn, so the failure comes at every stage of the batch.
  for (const char* table : {"folderlisttmp", "localsynchronize", "userlastupdate", "userpclist", "watcherfolderlist",
                            "localwatcherfolderlist", "heldbindings", "vhgroup", "vhfriend", "sharefolder",
                            "sharefolderfriend"}) {
    const std::string before = test::Snapshot(*db_);
    // The trigger aborts the first insert into the chosen table, so the failure happens at a
    // different point in the batch each time round.
    ASSERT_TRUE(db_->Execute(std::string("create trigger refuse before insert on ") + table +
                             " begin select raise(abort, 'refused'); end"));
    EXPECT_FALSE(Store(reply)) << table;
    EXPECT_FALSE(db_->InTransaction()) << table;
    // The trigger is dropped before the snapshot is compared, so the schema matches too.
    ASSERT_TRUE(db_->Execute("drop trigger refuse"));
    EXPECT_EQ(test::Snapshot(*db_), before) << table;
  }
  // The connection is free for the next batch.
  ASSERT_TRUE(Store(reply));
  // Merged: the service names a version that was never on disk here.
  EXPECT_EQ(Rows(*db_, "select version, local_path from localsynchronize where filename = 'notes.txt'"),
            (Lines{"2|"}));
}

}  // namespace
}  // namespace vh::index
