#include "store/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <thread>

#include "store/active_size.h"
#include "tests/support/temp_dir.h"

namespace vh::store {
namespace {

using Columns = std::vector<std::pair<std::string, std::string>>;  // name, declared type

// Every table and column that the client's statements use, with the declared type each needs.
const std::map<std::string, Columns>& MainTables() {
  // Built once on first call; userconfig and debuglog list no columns, so only their existence is
  // checked.
  static const std::map<std::string, Columns> tables = {
      {"folderlist",
       {{"userid", "INTEGER"}, {"folderid", "TEXT"}, {"prefolderid", "TEXT"}, {"foldername", "TEXT"},
        {"local_path", "TEXT"}, {"Act", "TEXT"}, {"lastmodifiedtime", "TEXT"}, {"pcid", "INTEGER"}}},
      {"folderlisttmp",
       {{"userid", "INTEGER"}, {"folderid", "TEXT"}, {"prefolderid", "TEXT"}, {"local_path", "TEXT"},
        {"foldername", "TEXT"}, {"Act", "TEXT"}, {"lastmodifiedtime", "TEXT"}, {"pcid", "INTEGER"}}},
      {"localsynchronize",
       {{"userid", "INTEGER"}, {"s3fileid", "TEXT"}, {"folderid", "TEXT"}, {"local_path", "TEXT"}, {"act", "TEXT"},
        {"filename", "TEXT"}, {"version", "INTEGER"}, {"filesize", "INTEGER"}, {"pcid", "INTEGER"},
        {"lastmodifiedtime", "TEXT"}}},
      {"watcherfolderlist",
       {{"id", "INTEGER"}, {"userid", "INTEGER"}, {"foldername", "TEXT"}, {"folderid", "TEXT"},
        {"lastmodifiedtime", "TEXT"}, {"pcid", "INTEGER"}}},
      {"localwatcherfolderlist",
       {{"userid", "INTEGER"}, {"folderpath", "TEXT"}, {"folderid", "TEXT"}, {"pcid", "INTEGER"}}},
      {"heldbindings", {{"userid", "INTEGER"}, {"folderpath", "TEXT"}, {"folderid", "TEXT"}, {"pcid", "INTEGER"}}},
      {"localbindings", {{"folderid", "TEXT"}, {"folderpath", "TEXT"}}},
      {"userpclist", {{"userid", "INTEGER"}, {"pcname", "TEXT"}, {"pcid", "INTEGER"}}},
      {"userlastupdate",
       {{"userid", "INTEGER"}, {"lastupdatetime", "TEXT"}, {"reporttime", "TEXT"}, {"pcid", "INTEGER"}}},
      {"vhgroup", {{"groupid", "INTEGER"}, {"userid", "INTEGER"}, {"gname", "TEXT"}, {"createtime", "TEXT"}}},
      {"vhfriend",
       {{"friendid", "INTEGER"}, {"userid", "INTEGER"}, {"groupid", "INTEGER"}, {"fname", "TEXT"}, {"email", "TEXT"},
        {"createtime", "TEXT"}, {"Activetime", "TEXT"}}},
      {"sharefolder",
       {{"sharefolderid", "INTEGER"}, {"userid", "INTEGER"}, {"status", "INTEGER"}, {"folderid", "TEXT"},
        {"username", "TEXT"}, {"surname", "TEXT"}, {"shareaddr", "TEXT"}, {"remark", "TEXT"},
        {"createtime", "TEXT"}}},
      {"sharefolderfriend",
       {{"id", "INTEGER"}, {"userid", "INTEGER"}, {"sharefolderid", "INTEGER"}, {"friendid", "INTEGER"},
        {"email", "TEXT"}, {"createtime", "TEXT"}}},
      {"operationlog",
       {{"userid", "INTEGER"}, {"logtype", "TEXT"}, {"proid", "TEXT"}, {"selfid", "TEXT"}, {"logname", "TEXT"},
        {"act", "TEXT"}, {"filesize", "INTEGER"}, {"pcid", "INTEGER"}, {"local_path", "TEXT"},
        {"logtime", "TEXT"}}},
      {"cannotrenamelist", {{"old_localpath", "TEXT"}, {"new_localpath", "TEXT"}}},
      {"userconfig", {}},
      {"debuglog", {}},
  };
  return tables;
}

// Every declared column of `table` that the expectation names, with its declared type.
void ExpectColumns(Database& db, const std::string& table, const Columns& expected) {
  // An ASSERT here returns only from this helper, and the caller's loop goes on with the next
  // table.
  ASSERT_TRUE(db.TableExists(table)) << table;
  ResultTable info = db.Query("select name, type from pragma_table_info(?)", {table});
  std::map<std::string, std::string> declared;
  // Columns not named in the expectation are allowed; only the named ones are compared.
  for (; !info.Eof(); info.Next()) declared[info.AsString("name")] = info.AsString("type");
  for (const auto& [column, type] : expected) {
    auto found = declared.find(column);
    ASSERT_NE(found, declared.end()) << table << "." << column;
    EXPECT_EQ(found->second, type) << table << "." << column;
  }
}

std::vector<std::string> TableNames(Database& db) {
  // Tables named sqlite_ belong to SQLite itself, so only the schema's own tables are listed.
  ResultTable names = db.Query("select name from sqlite_master where type = 'table' "
                               "and name not like 'sqlite_%' order by name");
  std::vector<std::string> result;
  for (; !names.Eof(); names.Next()) result.push_back(names.AsString("name"));
  return result;
}

// "yyyy-mm-dd hh:nn:ss"
bool IsLocalTimeText(const std::string& text) {
  // Each 'd' stands for any digit and every other character must match exactly, so 19 characters
  // are required; months and hours are not range-checked.
  constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast is needed because isdigit on a negative char is undefined.
    if (kForm[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != kForm[i]) return false;
  }
  return true;
}

class MainSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override { db_ = OpenMainDatabase(dir_.Path()); }
  test::TempDir dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(MainSchemaTest, CreatesEveryTableWithItsColumnsAndTypes) {
  // The main file has a fixed name inside the given folder.
  EXPECT_EQ(db_->Path(), dir_.PathOf("Vanehold.db"));
  std::vector<std::string> expected_names;
  for (const auto& [table, columns] : MainTables()) {
    ExpectColumns(*db_, table, columns);
    expected_names.push_back(table);
  }
  std::sort(expected_names.begin(), expected_names.end());
  // Comparing sorted lists also rejects any table the expectation does not name.
  EXPECT_EQ(TableNames(*db_), expected_names);  // no work table, no shell table
}

TEST_F(MainSchemaTest, IndexesServeTheLookups) {
  struct Case {
    const char* table;
    const char* columns;
    bool unique;
  };
  for (Case c : {Case{"localsynchronize", "folderid,filename", true}, Case{"localsynchronize", "s3fileid", false},
                 Case{"folderlist", "folderid", true}, Case{"folderlist", "local_path", false},
                 Case{"folderlist", "prefolderid", false}}) {
    // For each index on the table, its column names are joined in index order and compared with
    // the expected list. Exactly one index must match, and its unique flag comes back as u.
    ResultTable found = db_->Query(
        "select il.\"unique\" u from pragma_index_list(?) il "
        "where (select group_concat(name) from (select name from pragma_index_info(il.name) order by seqno)) = ?",
        {std::string(c.table), std::string(c.columns)});
    ASSERT_EQ(found.Count(), 1) << c.table << "(" << c.columns << ")";
    EXPECT_EQ(found.AsInt("u"), c.unique ? 1 : 0) << c.table << "(" << c.columns << ")";
  }
}

TEST_F(MainSchemaTest, DefaultsFillIdsAndTimes) {
  ASSERT_TRUE(db_->Execute("insert into watcherfolderlist(userid,foldername,folderid,pcid) values(1,'A','F1',2)"));
  ASSERT_TRUE(db_->Execute("insert into watcherfolderlist(userid,foldername,folderid,pcid) values(1,'B','F2',2)"));
  // Ids are numbered 1 and 2 without being given.
  EXPECT_EQ(db_->QueryText("select group_concat(id) from (select id from watcherfolderlist order by id)"), "1,2");

  ASSERT_TRUE(db_->Execute("insert into operationlog(userid,logtype,proid,selfid,logname,act,pcid) "
                           "values(1,'folder','P','S','n','Add',2)"));
  // logtime is filled in by default as local time text.
  EXPECT_TRUE(IsLocalTimeText(db_->QueryText("select logtime from operationlog")));

  ASSERT_TRUE(db_->Execute("insert into sharefolder(userid,folderid) values(1,'F1')"));
  EXPECT_TRUE(IsLocalTimeText(db_->QueryText("select createtime from sharefolder")));

  ASSERT_TRUE(db_->Execute("insert into vhfriend(friendid,groupid,userid,fname,email) values(1,0,1,'n','e@x')"));
  // Activetime has no default and stays NULL.
  EXPECT_TRUE(db_->Query("select Activetime from vhfriend").IsNull("Activetime"));
}

TEST_F(MainSchemaTest, ReopeningAnExistingFileKeepsItsRows) {
  ASSERT_TRUE(db_->Execute("insert into localsynchronize(folderid,filename,filesize) values('F','a.txt',5)"));
  db_.reset();
  // A trailing slash on the folder still finds the same file.
  db_ = OpenMainDatabase(dir_.Path() + "/");
  EXPECT_EQ(db_->QueryText("select filename from localsynchronize where folderid = ?", {"F"}), "a.txt");
}

TEST_F(MainSchemaTest, AFileNameHasOneRowInAFolder) {
  ASSERT_TRUE(db_->Execute("insert into localsynchronize(folderid,filename,version) values('F','a.txt',1)"));
  // A second row with the same folder and name is refused; the same name in another folder is
  // accepted.
  EXPECT_FALSE(db_->Execute("insert into localsynchronize(folderid,filename,version) values('F','a.txt',2)"));
  EXPECT_TRUE(db_->Execute("insert into localsynchronize(folderid,filename,version) values('G','a.txt',1)"));
  EXPECT_EQ(db_->QueryText("select count(*) from localsynchronize"), "2");
}

// A file written before names were unique opens, keeping the row of each name that matters.
TEST(MainSchemaUpgrade, AnExistingFileWithARepeatedNameKeepsOneRowPerName) {
  test::TempDir dir;
  {
    // Builds the old layout directly: the same columns but a non-unique index, so repeated names
    // can be inserted.
    auto old = Database::Open(dir.PathOf("Vanehold.db"),
                              "CREATE TABLE localsynchronize (userid INTEGER, s3fileid TEXT, folderid TEXT,"
                              " local_path TEXT, act TEXT, filename TEXT, version INTEGER, filesize INTEGER,"
                              " pcid INTEGER, lastmodifiedtime TEXT);"
                              "CREATE INDEX localsynchronize_folder_file ON localsynchronize (folderid, filename);");
    struct Row {
      const char* folder;
      const char* name;
      const char* s3fileid;
      const char* act;
      int version;
    };
    // Expected survivors: F/a.txt keeps "newest" (version 3) over the higher version whose act is
    // D, F/b.txt keeps the later of two equal versions, and G/a.txt is alone.
    for (const Row& r : {Row{"F", "a.txt", "older", "E", 2}, Row{"F", "a.txt", "newest", "E", 3},
                         Row{"F", "a.txt", "deleted", "D", 4}, Row{"F", "b.txt", "first", "A", 1},
                         Row{"F", "b.txt", "again", "A", 1}, Row{"G", "a.txt", "other folder", "A", 1}})
      ASSERT_TRUE(old->Execute("insert into localsynchronize(folderid,filename,s3fileid,act,version) values(?,?,?,?,?)",
                               {std::string(r.folder), std::string(r.name), std::string(r.s3fileid),
                                std::string(r.act), std::int64_t{r.version}}));
  }
  auto db = OpenMainDatabase(dir.Path());
  EXPECT_EQ(db->QueryText("select group_concat(folderid || '/' || filename || '=' || s3fileid, ' ') from"
                          " (select * from localsynchronize order by folderid, filename)"),
            "F/a.txt=newest F/b.txt=again G/a.txt=other folder");
  // After the upgrade the name is unique in its folder again.
  EXPECT_FALSE(db->Execute("insert into localsynchronize(folderid,filename) values('F','b.txt')"));
}

// A file from before the record of this computer's own bindings: the bindings it synchronised
// keep syncing, one it only listed waits like any other the service names.
TEST(MainSchemaUpgrade, BindingsAnExistingFileSynchronisedCountAsMadeHereOnce) {
  test::TempDir dir;
  {
    auto old = OpenMainDatabase(dir.Path());
    ASSERT_TRUE(old->Execute("drop table localbindings"));  // as the file was before
    struct Binding {
      const char* folderid;
      const char* path;
    };
    // Listed and reconciled; listed only; listed at a new path, reconciled at the old; listed at
    // a sub-folder's path.
    for (const Binding& b : {Binding{"SYNCED", "/home/ada/Docs"}, Binding{"LISTED", "/"},
                             Binding{"MOVED", "/srv/new"}, Binding{"SUB", "/home/ada/Docs/Sub"}})
      ASSERT_TRUE(old->Execute("insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(1,?,?,2)",
                               {std::string(b.path), std::string(b.folderid)}));
    // SYNCED is top-level at its listed path, MOVED lies at another path, and SUB has a parent;
    // LISTED has no folderlist row. Only SYNCED may be recorded.
    for (const char* sql : {"insert into folderlist(userid,folderid,local_path) values(1,'SYNCED','/home/ada/Docs')",
                            "insert into folderlist(userid,folderid,local_path) values(1,'MOVED','/srv/old')",
                            "insert into folderlist(userid,folderid,prefolderid,foldername,local_path) "
                            "values(1,'SUB','SYNCED','Sub','/home/ada/Docs/Sub')"})
      ASSERT_TRUE(old->Execute(sql)) << sql;
  }
  auto db = OpenMainDatabase(dir.Path());
  EXPECT_EQ(db->QueryText("select group_concat(folderid || '=' || folderpath) from localbindings"),
            "SYNCED=/home/ada/Docs");
  // Only the first opening: later bindings are recorded by whoever makes them.
  ASSERT_TRUE(db->Execute("insert into folderlist(userid,folderid,local_path) values(1,'LISTED','/')"));
  db.reset();
  db = OpenMainDatabase(dir.Path());
  EXPECT_EQ(db->QueryText("select group_concat(folderid) from localbindings"), "SYNCED");
}

TEST(ShellSchema, HoldsOnlyTheBoundFolderList) {
  test::TempDir dir;
  auto shell = OpenShellDatabase(dir.Path());
  // The shell database has its own fixed file name.
  EXPECT_EQ(shell->Path(), dir.PathOf("VhDBEx.db"));
  ExpectColumns(*shell, "watcherpath", {{"folderid", "TEXT"}, {"local_path", "TEXT"}});
  EXPECT_EQ(TableNames(*shell), std::vector<std::string>{"watcherpath"});
}

// Each table says what a row is and who writes and reads it, in the comment right above it.
TEST(SchemaText, EveryTableIsIdempotentAndCommented) {
  for (std::string_view schema : {MainSchema(), ShellSchema()}) {
    for (std::size_t at = schema.find("CREATE TABLE"); at != std::string_view::npos;
         at = schema.find("CREATE TABLE", at + 1)) {
      // 27 is the length of "CREATE TABLE IF NOT EXISTS ", so every table can be created again on
      // an existing file.
      EXPECT_EQ(schema.substr(at, 27), "CREATE TABLE IF NOT EXISTS ");
      // at - 1 skips the newline before CREATE TABLE; if no earlier newline exists, rfind gives
      // npos and npos + 1 wraps to 0, taking the whole prefix.
      std::string_view before = schema.substr(0, at - 1);  // up to the newline ending the line above
      std::string_view line_above = before.substr(before.rfind('\n') + 1);
      EXPECT_TRUE(line_above.starts_with("-- ")) << schema.substr(at, 60);
    }
  }
}

// --- Active size -------------------------------------------------------------------------------

void AddFile(Database& db, const std::string& s3fileid, std::int64_t size) {
  // The counter lasts for the whole process, so every file name is new and the folder-and-name
  // uniqueness never refuses an insert, even across cases.
  static int serial = 0;
  ASSERT_TRUE(db.Execute("insert into localsynchronize(s3fileid,folderid,filename,filesize) values(?,?,?,?)",
                         {s3fileid, "F", "file" + std::to_string(++serial), size}));
}

TEST_F(MainSchemaTest, ActiveSizeCountsEachContentOnceAtItsLargestSize) {
  struct Case {
    std::vector<std::pair<std::string, std::int64_t>> files;
    std::int64_t expected;
  };
  // Repeated content counts once at its largest size: 10 and 12 give 12, adding bb at 5 gives 17,
  // and two sizes of 3000000000 give 6000000000, beyond 32 bits.
  const Case cases[] = {
      {{}, 0},
      {{{"aa", 10}, {"aa", 12}}, 12},
      {{{"aa", 10}, {"aa", 12}, {"bb", 5}}, 17},
      {{{"aa", 3'000'000'000}, {"bb", 3'000'000'000}}, 6'000'000'000},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(db_->Execute("delete from localsynchronize"));
    for (const auto& [id, size] : c.files) AddFile(*db_, id, size);
    EXPECT_EQ(GetActiveSize(*db_), std::optional<std::int64_t>(c.expected));
    // The work table is gone after every call.
    EXPECT_FALSE(db_->TableExists("tmpUserActiveSize"));
  }
}

TEST_F(MainSchemaTest, ActiveSizeReplacesALeftoverWorkTable) {
  // A leftover temp work table holding 999; a result of 4 shows that it is replaced, not added to.
  ASSERT_TRUE(db_->Execute("create temp table tmpUserActiveSize(ID INTEGER PRIMARY KEY, filesize INTEGER)"));
  ASSERT_TRUE(db_->Execute("insert into tmpUserActiveSize(filesize) values(999)"));
  AddFile(*db_, "aa", 4);
  EXPECT_EQ(GetActiveSize(*db_), std::optional<std::int64_t>(4));
}

TEST_F(MainSchemaTest, ActiveSizeFromSeveralThreadsAtOnce) {
  AddFile(*db_, "aa", 10);
  AddFile(*db_, "aa", 12);
  AddFile(*db_, "bb", 1);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        // Every call from the four threads must see 13, that is 12 for aa plus 1 for bb.
        if (GetActiveSize(*db_) != std::optional<std::int64_t>(13)) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ActiveSize, FailsWithoutTheFileIndex) {
  test::TempDir dir;
  // An empty schema has no localsynchronize table, so the result is empty and no work table is
  // left behind.
  auto db = Database::Open(dir.PathOf("empty.db"), "");
  EXPECT_EQ(GetActiveSize(*db), std::nullopt);
  EXPECT_FALSE(db->TableExists("tmpUserActiveSize"));
}

}  // namespace
}  // namespace vh::store
