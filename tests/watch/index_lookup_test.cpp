/*
 * Tests the database lookups that tie local paths to folder rows. These are path-to-id lookup, the
 * active-path test, finding the backup root of a path, rebuilding stored paths from parent chains,
 * and moving conflicting files aside. The fixture opens the main database in a fresh folder and
 * inserts rows into folderlist, where each folder has a parent id, name, local path and Act
 * status. It also fills localwatcherfolderlist, which binds a root id to a local folder. Names
 * with apostrophes and values shaped like SQL check that quoting in a value never changes what a
 * query matches.
 */
#include "watch/index_lookup.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "store/schema.h"
#include "tests/support/temp_dir.h"

namespace vh::watch {
namespace {

namespace fs = std::filesystem;

class IndexLookupTest : public testing::Test {
 protected:
  void SetUp() override { db_ = store::OpenMainDatabase(dir_.MakeDir("app")); }

  // The parent is a store::Value so that nullptr stores SQL NULL. Act defaults to "A", and userid
  // is always 1.
  void AddFolder(const std::string& id, const store::Value& parent, const std::string& name,
                 const std::string& local_path, const std::string& act = "A") {
    ASSERT_TRUE(db_->Execute(
        "insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act) "
        "values(1,?,?,?,?,?)",
        {id, parent, name, local_path, act}));
  }
  // Every bound root gets userid 1 and pcid 7.
  void BindRoot(const std::string& id, const std::string& path) {
    ASSERT_TRUE(db_->Execute(
        "insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(1,?,?,7)",
        {path, id}));
  }
  std::string LocalPathOf(const std::string& id) {
    return db_->QueryText("select local_path from folderlist where folderid = ?", {id});
  }

  test::TempDir dir_;
  std::unique_ptr<store::Database> db_;
};

// The root is both indexed as INDEXED and bound as BOUND, and INDEXED wins, so folderlist is asked
// first. ONLYBOUND is found only through the bound list. An unknown path and an SQL-shaped string
// both give "".
TEST_F(IndexLookupTest, FindsFolderIdsByPathQuotesIncluded) {
  const std::string root = dir_.PathOf("O'Brien");
  BindRoot("BOUND", root);
  AddFolder("INDEXED", nullptr, "", root);  // the index is asked first
  AddFolder("SUB", "INDEXED", "it's", root + "/it's");
  BindRoot("ONLYBOUND", dir_.PathOf("Elsewhere"));

  EXPECT_EQ(GetFolderIdByPath(*db_, root + "/it's"), "SUB");
  EXPECT_EQ(GetFolderIdByPath(*db_, root), "INDEXED");
  EXPECT_EQ(GetFolderIdByPath(*db_, dir_.PathOf("Elsewhere")), "ONLYBOUND");
  EXPECT_EQ(GetFolderIdByPath(*db_, dir_.PathOf("Unknown")), "");
  EXPECT_EQ(GetFolderIdByPath(*db_, "' or '1'='1"), "");
}

// A row whose Act is "D" does not make its path active, and neither does a missing path or an
// SQL-shaped string.
TEST_F(IndexLookupTest, ActiveFolderPathSkipsDeletedFolders) {
  AddFolder("LIVE", "ROOT", "O'Brien", "/w/O'Brien", "A");
  AddFolder("GONE", "ROOT", "Old", "/w/Old", "D");
  EXPECT_TRUE(IsActiveFolderPath(*db_, "/w/O'Brien"));
  EXPECT_FALSE(IsActiveFolderPath(*db_, "/w/Old"));
  EXPECT_FALSE(IsActiveFolderPath(*db_, "/w/Missing"));
  EXPECT_FALSE(IsActiveFolderPath(*db_, "x' or act <> 'D"));
}

// A folder deleted here and made again elsewhere under its old name has two rows of one path.
TEST_F(IndexLookupTest, ALiveFolderIsFoundBeforeADeletedOneOfThePath) {
  AddFolder("GONE", "ROOT", "Again", "/w/Again", "D");
  AddFolder("LIVE", "ROOT", "Again", "/w/Again", "A");
  AddFolder("ONLYGONE", "ROOT", "Old", "/w/Old", "D");
  // LIVE wins although GONE was inserted first, so the choice does not follow insertion order. A
  // path that has only a deleted row still resolves to it, so deleted rows act as a fallback, not
  // an exclusion.
  EXPECT_EQ(GetFolderIdByPath(*db_, "/w/Again"), "LIVE");
  EXPECT_EQ(GetFolderIdByPath(*db_, "/w/Old"), "ONLYGONE");
}

// With no tables, every statement fails. Lookups then answer as if no row matched, and the rebuild
// returns without throwing.
TEST(IndexLookupFailureTest, AFailingStatementCountsAsNoRow) {
  test::TempDir dir;
  auto empty = store::Database::Open(dir.PathOf("empty.db"), "");  // no tables at all
  EXPECT_EQ(GetFolderIdByPath(*empty, "/w/a"), "");
  EXPECT_FALSE(IsActiveFolderPath(*empty, "/w/a"));
  RebuildFolderPaths(*empty);  // must simply do nothing
}

// R2 is stored with a trailing slash yet matches, and is returned without the slash. A prefix
// counts only when a separator follows it, so "Workshop" is not under "Work". A root itself lies
// under no root. IsInsideBackupFolder is true exactly when a root is found.
TEST_F(IndexLookupTest, BackupRootOfNamesTheBoundFolderAPathLiesBelow) {
  BindRoot("R1", "/home/ann/Work");
  BindRoot("R2", "/home/ann/Photos/");
  const std::pair<std::string, std::string> cases[] = {
      {"/home/ann/Work/a/b.txt", "/home/ann/Work"},
      {"/home/ann/Photos/2024", "/home/ann/Photos"},
      {"/home/ann/Work", ""},  // the root itself lies below no root
      {"/home/ann/Workshop/a.txt", ""},
      {"/home/bob/a.txt", ""},
  };
  for (const auto& [path, root] : cases) {
    EXPECT_EQ(BackupRootOf(*db_, path), root) << path;
    EXPECT_EQ(IsInsideBackupFolder(*db_, path), !root.empty()) << path;
  }
}

// Each non-root row becomes its parent's path plus "/" plus its name. For example, A under R,
// which is bound to work, becomes work + "/a", and B becomes work + "/a/b". If the chain ends at a
// missing parent, only the names gathered so far are kept, so ORPHAN becomes "lost". A chain
// ending at an unbound root joins names only, so UX becomes "Unbound/x". R, with an empty parent,
// and U, with a NULL parent, are left unchanged.
TEST_F(IndexLookupTest, RebuildFolderPathsFollowsTheParentChain) {
  const std::string work = dir_.PathOf("x/Work");
  BindRoot("R", work);
  AddFolder("R", "", "Work", "kept as it is");
  AddFolder("A", "R", "a", "");
  AddFolder("B", "A", "b", "stale");
  AddFolder("Q", "B", "O'Brien", "");
  AddFolder("ORPHAN", "NOSUCH", "lost", "old");
  AddFolder("U", nullptr, "Unbound", "");  // a root not bound on this computer
  AddFolder("UX", "U", "x", "");

  RebuildFolderPaths(*db_);

  EXPECT_EQ(LocalPathOf("A"), work + "/a");
  EXPECT_EQ(LocalPathOf("B"), work + "/a/b");
  EXPECT_EQ(LocalPathOf("Q"), work + "/a/b/O'Brien");
  EXPECT_EQ(LocalPathOf("ORPHAN"), "lost");  // as far as the chain got
  EXPECT_EQ(LocalPathOf("UX"), "Unbound/x");
  EXPECT_EQ(LocalPathOf("R"), "kept as it is");  // roots are not touched
  EXPECT_EQ(LocalPathOf("U"), "");
}

// A and B point at each other and SELF points at itself. These rows keep their old paths instead
// of looping forever, while C is still rebuilt.
TEST_F(IndexLookupTest, RebuildFolderPathsStopsOnALoop) {
  BindRoot("R", "/w");
  AddFolder("A", "B", "a", "old a");
  AddFolder("B", "A", "b", "old b");
  AddFolder("SELF", "SELF", "self", "old self");
  AddFolder("C", "R", "c", "");

  RebuildFolderPaths(*db_);  // returns although the chains never end

  EXPECT_EQ(LocalPathOf("A"), "old a");
  EXPECT_EQ(LocalPathOf("B"), "old b");
  EXPECT_EQ(LocalPathOf("SELF"), "old self");
  EXPECT_EQ(LocalPathOf("C"), "/w/c");  // sound rows are still rebuilt
}

// tm_isdst = -1 lets mktime choose daylight saving itself, so the wall-clock fields come back
// unchanged whatever the season.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  when.tm_isdst = -1;
  return std::mktime(&when);
}

// The new name is the computer name, "_", the time as yyyymmddhhnnss, "_", then the old name, in
// the same folder. For example, OFFICEPC at 2010-05-14 09:30:00 gives
// OFFICEPC_20100514093000_report.doc. One cannotrenamelist row then records the old and new path.
TEST_F(IndexLookupTest, RenameConflictFileMovesTheFileAsideAndRecordsThePair) {
  BindRoot("R", dir_.Path());
  const std::string original = dir_.WriteFile("O'Brien/report.doc", "mine");
  const std::string expected = dir_.PathOf("O'Brien/OFFICEPC_20100514093000_report.doc");

  EXPECT_EQ(RenameConflictFile(*db_, original, "OFFICEPC", LocalTime(2010, 5, 14, 9, 30, 0)),
            expected);

  EXPECT_FALSE(fs::exists(original));
  EXPECT_EQ(test::TempDir::ReadFile(expected), "mine");
  auto pairs = db_->Query("select * from cannotrenamelist");
  ASSERT_EQ(pairs.Count(), 1);
  EXPECT_EQ(pairs.AsString("old_localpath"), original);
  EXPECT_EQ(pairs.AsString("new_localpath"), expected);
}

// When the target name already exists, the result is "" and both files keep their content.
TEST_F(IndexLookupTest, RenameConflictFileNeverReplacesAnExistingFile) {
  BindRoot("R", dir_.Path());
  const std::string original = dir_.WriteFile("Work/report.doc", "mine");
  const std::string clash = dir_.WriteFile("Work/PC_20200101000000_report.doc", "older copy");

  EXPECT_EQ(RenameConflictFile(*db_, original, "PC", LocalTime(2020, 1, 1, 0, 0, 0)), "");

  EXPECT_EQ(test::TempDir::ReadFile(original), "mine");
  EXPECT_EQ(test::TempDir::ReadFile(clash), "older copy");
  // The pair is written before the move and stays until the table is next emptied.
  EXPECT_EQ(db_->Query("select * from cannotrenamelist").Count(), 1);
}

// A bare name, a computer name holding "../", and a missing file each give "". The folder still
// holds only the original file.
TEST_F(IndexLookupTest, RenameConflictFileRefusesWhatItCannotName) {
  BindRoot("R", dir_.Path());
  const std::string original = dir_.WriteFile("Work/report.doc", "mine");
  const std::time_t now = LocalTime(2020, 1, 1, 0, 0, 0);
  EXPECT_EQ(RenameConflictFile(*db_, "report.doc", "PC", now), "");  // no folder
  EXPECT_EQ(RenameConflictFile(*db_, original, "../PC", now), "");    // would leave the folder
  EXPECT_EQ(RenameConflictFile(*db_, dir_.PathOf("Work/missing.doc"), "PC", now), "");
  EXPECT_EQ(test::TempDir::ReadFile(original), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.PathOf("Work")), fs::directory_iterator()),
            1);
  // Only the attempt that reached the move wrote a pair.
  EXPECT_EQ(db_->Query("select * from cannotrenamelist").Count(), 1);
}

// With no time given, the clock is used. The name keeps the fixed shape: "PC_", fourteen digits,
// then "_a.txt", which is 23 characters.
TEST_F(IndexLookupTest, RenameConflictFileUsesTheClockWhenNoTimeIsGiven) {
  BindRoot("R", dir_.Path());
  const std::string original = dir_.WriteFile("Work/a.txt", "a");
  const std::string moved = RenameConflictFile(*db_, original, "PC");
  ASSERT_FALSE(moved.empty());
  const std::string name = fs::path(moved).filename().string();
  EXPECT_EQ(name.size(), std::string("PC_yyyymmddhhnnss_a.txt").size()) << name;
  EXPECT_EQ(name.substr(0, 3), "PC_");
  EXPECT_EQ(name.substr(17), "_a.txt");
  EXPECT_TRUE(fs::exists(moved));
}

}  // namespace
}  // namespace vh::watch
