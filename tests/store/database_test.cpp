/*
 * Tests the Database wrapper over SQLite: bound parameters, error reporting into the diagnostic
 * log, and the typed field access and cursor of ResultTable. It also covers per-thread
 * transactions, and how opening treats foreign files, links and file permissions. Most tests use
 * DatabaseTest, which opens the main database with its schema in a fresh temporary folder, so
 * tables such as folderlist and userpclist already exist. A failing Execute or QueryEach returns
 * false and writes a log entry. Misuse of a ResultTable or of a transaction throws DatabaseError,
 * and so does a failed open. Several threads share one Database object, and the tests check that
 * each thread's statements and transaction stay apart from another's.
 */
#include "store/database.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <latch>
#include <mutex>
#include <random>
#include <thread>

#include "base/error_log.h"
#include "store/schema.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace vh::store {
namespace {

namespace fs = std::filesystem;

// Sends the diagnostic log to a file for the length of a test.
class LogCapture {
 public:
  // Points the log at path_ for the test's lifetime; the destructor body runs before the members
  // are destroyed, so logging is switched off before the folder goes away.
  LogCapture() : path_(dir_.PathOf("test.log")) { base::ConfigureLog(path_, false); }
  ~LogCapture() { base::ConfigureLog("", false); }
  // Reads the whole log file as it stands, so a test sees everything logged since the capture
  // began.
  std::string Text() const { return test::TempDir::ReadFile(path_); }

 private:
  // Must be declared before path_: members are initialised in declaration order, and path_ is
  // built from dir_.
  test::TempDir dir_;
  std::string path_;
};

class DatabaseTest : public ::testing::Test {
 protected:
  // Each test gets a new main database in its own folder, with the full schema applied.
  void SetUp() override { db_ = OpenMainDatabase(dir_.Path()); }

  std::int64_t Count(const std::string& table) {
    // The count is aliased as n so AsInt can find it by name.
    return db_->Query("select count(*) n from " + table).AsInt("n");
  }

  test::TempDir dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(DatabaseTest, TextWithQuotesAndSqlIsStoredAsData) {
  // The second name is an SQL fragment that would drop the table if it were spliced into the
  // statement; bound through placeholders it is stored verbatim, and the final count stays at 3.
  for (const std::string name : {"O'Brien", "x'); drop table folderlist; --", "Ünïcode '' \"both\""}) {
    ASSERT_TRUE(db_->Execute("insert into folderlist(userid,folderid,foldername) values(?,?,?)",
                             {std::int64_t{7}, "ID-" + name, name}));
    ResultTable found = db_->Query("select * from folderlist where foldername = ?", {name});
    ASSERT_EQ(found.Count(), 1) << name;
    EXPECT_EQ(found.AsString("foldername"), name);
    EXPECT_EQ(found.AsString("folderid"), "ID-" + name);
    EXPECT_EQ(found.AsInt("userid"), 7);
  }
  EXPECT_TRUE(db_->TableExists("folderlist"));
  EXPECT_EQ(Count("folderlist"), 3);
}

TEST_F(DatabaseTest, RootWithoutParentReadsEmptyThroughIfnull) {
  ASSERT_TRUE(db_->Execute("insert into folderlist(userid,folderid,local_path) values(?,?,?)",
                           {std::int64_t{1}, "ROOT", "/home/u/Docs"}));
  // prefolderid is never set for the root, so it is NULL; ifnull turns it into a non-null empty
  // text column.
  ResultTable root = db_->Query("select prefolderid, ifnull(prefolderid,'') parent from folderlist");
  ASSERT_EQ(root.Count(), 1);
  EXPECT_TRUE(root.IsNull("prefolderid"));
  // AsString gives "" for NULL, so IsNull is the only way to tell NULL from empty text.
  EXPECT_EQ(root.AsString("prefolderid"), "");
  EXPECT_FALSE(root.IsNull("parent"));
  EXPECT_EQ(root.AsString("parent"), "");
}

TEST_F(DatabaseTest, FailedStatementChangesNothingRaisesNothingAndIsLogged) {
  LogCapture log;
  ASSERT_TRUE(db_->Execute("insert into userpclist(userid,pcname,pcid) values(1,'pc',2)"));
  // The misspelt keyword fails at prepare time; Execute returns false instead of throwing, and
  // nothing is inserted.
  EXPECT_FALSE(db_->Execute("insert into userpclist(userid,pcname,pcid) valuez(1,'pc',3)"));
  // A query that cannot be prepared returns an empty table rather than throwing.
  EXPECT_EQ(db_->Query("selec * from userpclist").Count(), 0);
  EXPECT_EQ(Count("userpclist"), 1);
  const std::string text = log.Text();
  // Expected layout: category tag, failing step, SQLite code and message, then the statement text
  // in quotes with SQLite's detailed message.
  EXPECT_NE(text.find("[Database] Could not prepare SQL statement. | Error [1]: SQL logic error. | "
                      "\"insert into userpclist(userid,pcname,pcid) valuez(1,'pc',3)\": (near \"valuez\": "
                      "syntax error\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"selec * from userpclist\""), std::string::npos) << text;
}

TEST_F(DatabaseTest, BoundValuesNeverReachTheLog) {
  LogCapture log;
  ASSERT_TRUE(db_->Execute("insert into folderlist(folderid) values(?)", {"SECRET-ID-1"}));
  // A run-time failure (unique folder id) and a prepare failure, both with bound values.
  EXPECT_FALSE(db_->Execute("insert into folderlist(folderid) values(?)", {"SECRET-ID-1"}));
  EXPECT_FALSE(db_->Execute("insert into nosuchtable(a) values(?)", {"SECRET-ID-2"}));
  const std::string text = log.Text();
  EXPECT_NE(text.find("Error executing SQL. | Error [19]: constraint failed"), std::string::npos) << text;
  EXPECT_NE(text.find("no such table: nosuchtable"), std::string::npos) << text;
  // Neither id appears anywhere, so only the statement text with its placeholders is logged.
  EXPECT_EQ(text.find("SECRET-ID"), std::string::npos) << text;
}

TEST_F(DatabaseTest, WrongNumberOfValuesIsRefused) {
  // Fewer or more values than placeholders both fail, and neither inserts a row.
  EXPECT_FALSE(db_->Execute("insert into userpclist(userid,pcname,pcid) values(?,?,?)", {std::int64_t{1}, "pc"}));
  EXPECT_FALSE(db_->Execute("insert into userpclist(userid) values(?)", {std::int64_t{1}, std::int64_t{2}}));
  EXPECT_EQ(Count("userpclist"), 0);
}

TEST_F(DatabaseTest, FieldAccessErrorsCarryTheirMessages) {
  ASSERT_TRUE(db_->Execute("insert into userpclist(userid,pcname,pcid) values(1,'pc',2)"));
  struct Case {
    const char* sql;
    std::function<void(const ResultTable&)> read;
    const char* message;
  };
  // Each case holds a statement, a read that must throw and its exact message. A missing field in
  // an empty result reports the empty dataset, not the missing name.
  const Case cases[] = {
      {"select * from userpclist where pcid = 99", [](const ResultTable& t) { t.AsString("pcname"); },
       "Field pcname Not found. Empty dataset"},
      {"select * from userpclist where pcid = 99", [](const ResultTable& t) { t.AsInt("nothing"); },
       "Field nothing Not found. Empty dataset"},
      {"select * from userpclist", [](const ResultTable& t) { t.AsString("nosuch"); },
       "Field not found in dataset: nosuch"},
      {"select * from userpclist",
       [](const ResultTable& t) {
         // t is const, so Next is called on a copy; with a single row, the copy is then at end of
         // file.
         ResultTable copy = t;
         copy.Next();
         copy.AsString("pcname");
       },
       "Table is at End of File"},
      {"select * from userpclist", [](const ResultTable& t) { t.AsInt("pcname"); },
       "Not an integer or numeric field"},
  };
  for (const Case& c : cases) {
    ResultTable table = db_->Query(c.sql);
    try {
      c.read(table);
      // Reached only when the read did not throw.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const DatabaseError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(DatabaseTest, ColumnKindFollowsDeclaredTypeOrFirstValue) {
  // One column for each declared type the wrapper tells apart; b is looked up as "B" below to show
  // that lookup ignores case.
  ASSERT_TRUE(db_->Execute("create table kinds (i INTEGER, b BOOLEAN, r REAL, n NUMERIC, x BLOB, t TEXT, v VARCHAR)"));
  // NUMERIC affinity stores 7.0 as integer 7, so its text reads "7"; TEXT affinity keeps "42" as
  // text.
  ASSERT_TRUE(db_->Execute("insert into kinds values(?,?,?,?,?,?,?)",
                           {std::int64_t{42}, std::int64_t{1}, 2.5, 7.0, "AB", "42", "txt"}));
  // A second row where every column is NULL; the checks at the end read it.
  ASSERT_TRUE(db_->Execute("insert into kinds(i) values(null)"));
  struct Case {
    const char* sql;
    const char* column;
    std::string text;
    std::optional<std::int64_t> number;  // empty: reading as a number is an error
  };
  const Case cases[] = {
      {"select * from kinds", "i", "42", 42},
      {"select * from kinds", "B", "1", 1},
      {"select * from kinds", "r", "2.5", 2},
      {"select * from kinds", "n", "7", 7},
      {"select * from kinds", "t", "42", std::nullopt},  // a text column never reads as a number
      {"select * from kinds", "v", "txt", std::nullopt},
      {"select * from kinds", "x", "AB", std::nullopt},
      {"select count(*) c from kinds", "c", "2", 2},
      {"select 'abc' c", "c", "abc", std::nullopt},
      {"select column1 c from (values (1), ('x'))", "c", "1", 1},  // kind fixed on the first row
      {"select column1 c from (values ('a'), (2))", "c", "a", std::nullopt},
      {"select sum(i) c from kinds where i is null", "c", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sql) + " / " + c.column);
    ResultTable table = db_->Query(c.sql);
    ASSERT_GT(table.Count(), 0);
    EXPECT_EQ(table.AsString(c.column), c.text);
    if (c.number) {
      EXPECT_EQ(table.AsInt(c.column), *c.number);
    } else {
      EXPECT_THROW(table.AsInt(c.column), DatabaseError);
    }
  }
  // The kind stays fixed for later rows: the second row's text reads as text, the NULL as empty / 0.
  ResultTable mixed = db_->Query("select column1 c from (values ('a'), (2))");
  // The second row holds integer 2, but the column was fixed as text on the first row, so AsInt
  // throws.
  mixed.Next();
  EXPECT_EQ(mixed.AsString("c"), "2");
  EXPECT_THROW(mixed.AsInt("c"), DatabaseError);
  ResultTable nulls = db_->Query("select * from kinds where i is null");
  EXPECT_EQ(nulls.AsString("t"), "");
  // NULL reads as 0 even in a text column, whereas a non-null text value throws.
  EXPECT_EQ(nulls.AsInt("t"), 0);
  EXPECT_EQ(nulls.AsInt("i"), 0);
}

TEST_F(DatabaseTest, ResultTableWalksRowsAndFindsColumnsIgnoringCase) {
  for (std::int64_t pc : {1, 2, 3}) {
    ASSERT_TRUE(db_->Execute("insert into userpclist(userid,pcname,pcid) values(1,?,?)", {"pc" + std::to_string(pc), pc}));
  }
  ResultTable table = db_->Query("select pcname, pcid from userpclist order by pcid");
  ASSERT_EQ(table.Count(), 3);
  // FieldIndex is zero-based, ignores case and gives -1 for an unknown name.
  EXPECT_EQ(table.FieldIndex("PCID"), 1);
  EXPECT_EQ(table.FieldIndex("missing"), -1);
  std::vector<std::string> seen;
  // Eof becomes true once Next has moved past the last row.
  for (; !table.Eof(); table.Next()) seen.push_back(table.AsString("PcName"));
  EXPECT_EQ(seen, (std::vector<std::string>{"pc1", "pc2", "pc3"}));
  // Next at the end returns false; First rewinds to the first row.
  EXPECT_FALSE(table.Next());
  table.First();
  EXPECT_EQ(table.AsInt("pcid"), 1);
  EXPECT_EQ(db_->QueryText("select pcname from userpclist where pcid = ?", {std::int64_t{2}}), "pc2");
  // QueryText gives the first column of the first row, and "" when no row matches.
  EXPECT_EQ(db_->QueryText("select pcname from userpclist where pcid = ?", {std::int64_t{9}}), "");
}

TEST_F(DatabaseTest, QueryEachHandsOverTheRowsOneAtATimeUntilStopped) {
  for (std::int64_t pc : {1, 2, 3}) {
    ASSERT_TRUE(db_->Execute("insert into userpclist(userid,pcname,pcid) values(1,?,?)", {"pc" + std::to_string(pc), pc}));
  }
  const std::string sql = "select pcname, pcid from userpclist where userid = ? order by pcid";
  std::vector<std::string> seen;
  // Every call gets a one-row table; returning true asks for the next row.
  auto keep = [&seen](const ResultTable& row) {
    EXPECT_EQ(row.Count(), 1);
    seen.push_back(row.AsString("PcName") + "/" + std::to_string(row.AsInt("pcid")));
    return true;
  };
  EXPECT_TRUE(db_->QueryEach(sql, {std::int64_t{1}}, keep));
  EXPECT_EQ(seen, (std::vector<std::string>{"pc1/1", "pc2/2", "pc3/3"}));

  seen.clear();
  // After the first row the size is 1 and the lambda returns true; after the second it returns
  // false, which stops reading and makes QueryEach return false.
  EXPECT_FALSE(db_->QueryEach(sql, {std::int64_t{1}}, [&](const ResultTable& row) {
    keep(row);
    return seen.size() < 2;  // ends the reading after the second row
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"pc1/1", "pc2/2"}));

  seen.clear();
  // With no rows the callback never runs and the result is true, so false only means stopped or
  // failed.
  EXPECT_TRUE(db_->QueryEach(sql, {std::int64_t{9}}, keep));  // no rows: nothing to hand over
  EXPECT_TRUE(seen.empty());
  // The failing statement below is logged; the capture keeps that output in this test's folder.
  LogCapture log;
  // A statement that cannot be prepared makes QueryEach return false without ever calling back.
  EXPECT_FALSE(db_->QueryEach("select nothing from nowhere", {}, keep));
  EXPECT_TRUE(seen.empty());
}

TEST_F(DatabaseTest, TableExistsIgnoresCaseAndTakesTheNameAsData) {
  EXPECT_TRUE(db_->TableExists("FolderList"));
  EXPECT_FALSE(db_->TableExists("nosuchtable"));
  // The name is taken as data, so a quoted condition does not match every table.
  EXPECT_FALSE(db_->TableExists("x' or '1'='1"));
  // A temp table lives in the temp schema and is still found.
  ASSERT_TRUE(db_->Execute("create temp table scratch(a INTEGER)"));
  EXPECT_TRUE(db_->TableExists("SCRATCH"));
}

TEST_F(DatabaseTest, ReopeningKeepsRowsAndWalMode) {
  ASSERT_TRUE(db_->Execute("insert into userpclist(userid,pcname,pcid) values(1,'kept',2)"));
  EXPECT_EQ(db_->QueryText("PRAGMA journal_mode"), "wal");
  db_.reset();
  db_ = OpenMainDatabase(dir_.Path());
  EXPECT_EQ(db_->QueryText("select pcname from userpclist"), "kept");
}

TEST_F(DatabaseTest, SecondBeginOnTheSameThreadIsRefused) {
  EXPECT_FALSE(db_->InTransaction());
  // A second begin on the same thread throws rather than nesting; the first transaction stays
  // open.
  db_->BeginTransaction();
  EXPECT_TRUE(db_->InTransaction());
  try {
    db_->BeginTransaction();
    ADD_FAILURE() << "second BeginTransaction accepted";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Transaction already open");
  }
  // The insert runs inside the first transaction, which the commit then makes permanent.
  ASSERT_TRUE(db_->Execute("insert into userpclist(pcid) values(1)"));
  db_->Commit();
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(Count("userpclist"), 1);
  // A commit with no open transaction throws.
  EXPECT_THROW(db_->Commit(), DatabaseError);
}

TEST_F(DatabaseTest, TransactionLeftWithoutCommitRollsBack) {
  {
    // Transaction is a scope guard: leaving the block without Commit rolls the batch back.
    Transaction batch(*db_);
    ASSERT_TRUE(db_->Execute("insert into userpclist(pcid) values(1)"));
  }
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(Count("userpclist"), 0);
}

// Two batch writers at once: neither fails, and each commits or rolls back only its own rows.
TEST_F(DatabaseTest, ConcurrentBatchesKeepTheirOwnStatements) {
  struct Case {
    bool first_commits;
    bool second_commits;
  };
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    ASSERT_TRUE(db_->Execute("delete from userpclist"));
    // Both threads wait here, so their batches start together and overlap.
    std::latch start(2);
    auto writer = [&](std::int64_t pcid, bool commit) {
      start.arrive_and_wait();
      Transaction batch(*db_);
      for (int i = 0; i < 50; ++i) {
        // Each thread tags its 50 rows with its own pcid; the counts below show that no batch
        // committed or rolled back the other's rows.
        ASSERT_TRUE(db_->Execute("insert into userpclist(userid,pcid) values(?,?)", {std::int64_t{i}, pcid}));
      }
      // Without Commit, the destructor at the end of the lambda rolls the batch back.
      if (commit) batch.Commit();
    };
    std::thread first(writer, 1, c.first_commits);
    std::thread second(writer, 2, c.second_commits);
    first.join();
    second.join();
    EXPECT_EQ(db_->Query("select count(*) n from userpclist where pcid = 1").AsInt("n"), c.first_commits ? 50 : 0);
    EXPECT_EQ(db_->Query("select count(*) n from userpclist where pcid = 2").AsInt("n"), c.second_commits ? 50 : 0);
  }
}

// A plain statement of another thread issued while a batch is open is not part of that batch.
TEST_F(DatabaseTest, RollbackOfOneBatchKeepsAnotherThreadsRow) {
  std::mutex mutex;
  std::condition_variable changed;
  bool in_batch = false;
  bool other_started = false;
  // Inserts inside a batch, signals in_batch, waits until the plain writer has started, then
  // leaves scope without Commit.
  std::thread batch_writer([&] {
    Transaction batch(*db_);
    ASSERT_TRUE(db_->Execute("insert into userpclist(pcname) values('batch')"));
    std::unique_lock lock(mutex);
    in_batch = true;
    changed.notify_all();
    changed.wait(lock, [&] { return other_started; });
  });  // leaves without Commit: rolled back
  // Issues its insert only after the batch holds a row, so it either meets the open batch or
  // follows its rollback; in both cases only 'plain' must remain.
  std::thread plain_writer([&] {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return in_batch; });
      other_started = true;
      changed.notify_all();
    }
    EXPECT_TRUE(db_->Execute("insert into userpclist(pcname) values('plain')"));
  });
  batch_writer.join();
  plain_writer.join();
  EXPECT_EQ(db_->QueryText("select group_concat(pcname) from userpclist"), "plain");
}

TEST_F(DatabaseTest, TransactionAbandonedByAnEndedThreadIsRolledBack) {
  // The thread ends with its transaction still open and never calls commit or rollback.
  std::thread([&] {
    db_->BeginTransaction();
    db_->Execute("insert into userpclist(pcname) values('abandoned')");
  }).join();
  // Were the ended thread's connection still open, this would wait out the busy time-out and fail.
  EXPECT_TRUE(db_->Execute("insert into userpclist(pcname) values('after')"));
  // The abandoned row is gone, so ending the thread rolled its transaction back.
  EXPECT_EQ(db_->QueryText("select group_concat(pcname) from userpclist"), "after");
}

TEST_F(DatabaseTest, DestroyingTheDatabaseClosesEveryThreadsConnection) {
  // The write-ahead log sits beside the database file under this name.
  const std::string wal = db_->Path() + "-wal";
  std::latch opened(1);
  std::latch destroyed(1);
  std::thread user([&] {
    // A statement from this thread uses its own connection; the latches keep the thread alive
    // until the Database has been destroyed.
    db_->Execute("insert into userpclist(pcname) values('x')");
    opened.count_down();
    destroyed.wait();  // still alive while the Database goes away
  });
  opened.wait();
  // The log file exists while a connection is open.
  EXPECT_TRUE(fs::exists(wal));
  db_.reset();
  // The last connection to close checkpoints and removes the write-ahead log.
  EXPECT_FALSE(fs::exists(wal));
  destroyed.count_down();
  user.join();
  // Reopening shows that the other thread's row survived the checkpoint.
  db_ = OpenMainDatabase(dir_.Path());
  EXPECT_EQ(Count("userpclist"), 1);
}

// A fixed seed gives the same bytes on every run, so the file is never a valid SQLite header.
std::string RandomBytes(std::size_t size) {
  std::mt19937 generator(12345);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(generator() & 0xff);
  return bytes;
}

TEST(DatabaseOpen, FileThatIsNotADatabaseIsRefusedAndLeftUntouched) {
  test::TempDir dir;
  const std::string content = RandomBytes(8192);
  const std::string path = dir.WriteFile("Vanehold.db", content);
  try {
    Database::Open(path, MainSchema());
    ADD_FAILURE() << "opened a file that is not a database";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to open database \"" + path + "\" : file is not a database");
  }
  // Content is unchanged and the folder still has a single entry, so no journal or log file was
  // created beside it.
  EXPECT_EQ(test::TempDir::ReadFile(path), content);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(DatabaseOpen, PathThatCannotBeAFileIsRefused) {
  test::TempDir dir;
  const std::string regular = dir.WriteFile("plain", "not a folder");
  const std::string folder = dir.MakeDir("folder");
  // A path below a regular file and a path that is itself a folder; each error must carry the
  // fixed prefix plus some detail from SQLite.
  for (const std::string& path : {regular + "/Vanehold.db", folder}) {
    try {
      Database::Open(path, MainSchema());
      ADD_FAILURE() << "opened " << path;
    } catch (const DatabaseError& e) {
      const std::string prefix = "Failed to open database \"" + path + "\" : ";
      EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
      EXPECT_GT(std::string(e.what()).size(), prefix.size());
    }
  }
  EXPECT_EQ(test::TempDir::ReadFile(regular), "not a folder");
  // Nothing was created inside the folder.
  EXPECT_TRUE(fs::is_empty(folder));
}

// The main database records which folders this computer bound: nobody else may read or change it.
TEST(DatabaseOpen, FilesAreTheOwnersAlone) {
  test::TempDir dir;
  auto others = [](const std::string& path) {
    // Group and others permission bits; none are set on a private file.
    return fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all);
  };
  {
    auto made = OpenMainDatabase(dir.Path());
    ASSERT_TRUE(made->Execute("insert into localbindings(folderid,folderpath) values('F','/srv/f')"));
    // The database file, its write-ahead log and its shared-memory file are all checked.
    for (const char* file : {"Vanehold.db", "Vanehold.db-wal", "Vanehold.db-shm"})
      EXPECT_EQ(others(dir.PathOf(file)), fs::perms::none) << file;
  }
  // Left readable by an earlier version: narrowed, and its rows kept.
  for (const char* file : {"Vanehold.db", "Vanehold.db-wal", "Vanehold.db-shm"}) {
    // The log and shared-memory files may be gone after the last close, so only files that exist
    // are widened.
    if (fs::exists(dir.PathOf(file)))
      fs::permissions(dir.PathOf(file), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  }
  auto reopened = OpenMainDatabase(dir.Path());
  // Reopening narrows the permissions again while keeping the rows.
  EXPECT_EQ(others(dir.PathOf("Vanehold.db")), fs::perms::none);
  EXPECT_EQ(reopened->QueryText("select folderpath from localbindings"), "/srv/f");
}

// The rows of `table` that another process sees in the file: Python's own SQLite reads them.
int RowsSeenElsewhere(const std::string& path, const char* table) {
  test::ChildProcess reader({"/usr/bin/env", "python3", "-c",
                             "import sqlite3, sys\n"
                             "db = sqlite3.connect(sys.argv[1])\n"
                             "print(db.execute('select count(*) from ' + sys.argv[2]).fetchone()[0])\n"
                             "db.close()\n",
                             path, table},
                            {});
  // A non-zero exit gives -1, so the count comparison fails instead of parsing empty output.
  if (reader.Wait() != 0) return -1;
  return std::stoi(reader.Stdout());
}

// SQLite's locks belong to the process: a descriptor of the open file closed on the way would
// drop them, and another process, taking itself for the last user, would remove the journal
// that the first connection still writes to.
TEST(DatabaseOpen, OpeningKeepsTheLocksOfConnectionsAlreadyOpen) {
  test::TempDir dir;
  auto first = OpenMainDatabase(dir.Path());
  ASSERT_TRUE(first->Execute("insert into localbindings(folderid,folderpath) values('A','/a')"));
  // Opening a second Database on the same file in this process is the step that must leave the
  // first connection's locks in place.
  auto second = OpenMainDatabase(dir.Path());
  EXPECT_EQ(RowsSeenElsewhere(first->Path(), "localbindings"), 1);
  ASSERT_TRUE(first->Execute("insert into localbindings(folderid,folderpath) values('B','/b')"));
  // The second write is made after the other process has come and gone; it must still be visible,
  // so the first connection's log was still in use.
  EXPECT_EQ(RowsSeenElsewhere(first->Path(), "localbindings"), 2);
}

TEST(DatabaseOpen, ALinkInTheFilesPlaceIsRefused) {
  test::TempDir dir, elsewhere;
  // The link points at a file that does not exist yet; opening must refuse it and not create the
  // target.
  fs::create_symlink(elsewhere.PathOf("Vanehold.db"), dir.PathOf("Vanehold.db"));
  EXPECT_THROW(OpenMainDatabase(dir.Path()), DatabaseError);
  EXPECT_FALSE(fs::exists(elsewhere.PathOf("Vanehold.db")));
}

TEST(DatabaseOpen, SchemaThatFailsLeavesNothingHalfApplied) {
  test::TempDir dir;
  const std::string path = dir.PathOf("x.db");
  // The second statement is misspelt, so it fails after the first one has already run; table a
  // must not survive.
  EXPECT_THROW(Database::Open(path, "create table a(x INTEGER); create tabel b(y INTEGER);"), DatabaseError);
  // An empty schema opens the file without creating anything.
  auto db = Database::Open(path, "");
  EXPECT_FALSE(db->TableExists("a"));
}

}  // namespace
}  // namespace vh::store
