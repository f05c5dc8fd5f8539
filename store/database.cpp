#include "store/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/error_log.h"
#include "store/thread_connections.h"

namespace vh::store {
namespace {

constexpr int kBusyTimeoutMs = 10000;

std::atomic<std::uint64_t> next_database_id{1};

// ---------------------------------------------------------------------------------------------
// Error reports. Statement texts are ours and hold no values (those are bound), so they may be
// logged; bound values may hold secrets and never are.

std::string FailureText(std::string_view stage, int code, std::string_view sql, std::string_view message) {
  std::string text(stage);
  if (code == SQLITE_OK) return text + ".\r\"" + std::string(sql) + "\": (No message";
  return text + ".\rError [" + std::to_string(code) + "]: " + sqlite3_errstr(code) + ".\r\"" +
         std::string(sql) + "\": (" + std::string(message);
}

std::string FailureText(std::string_view stage, int code, std::string_view sql, sqlite3* db) {
  return FailureText(stage, code, sql, sqlite3_errmsg(db));
}

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  // Prepares and binds; returns SQLITE_OK or the failing code.
  int Prepare(sqlite3* db, std::string_view sql, const Params& params) {
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK || stmt_ == nullptr) return rc;
    // A missing value would silently be written as NULL; refuse the statement instead.
    if (const int wanted = sqlite3_bind_parameter_count(stmt_); wanted != static_cast<int>(params.size())) {
      error_ = "statement takes " + std::to_string(wanted) + " values, " + std::to_string(params.size()) + " given";
      return SQLITE_RANGE;
    }
    for (std::size_t i = 0; i < params.size() && rc == SQLITE_OK; ++i) rc = Bind(static_cast<int>(i) + 1, params[i]);
    return rc;
  }

  sqlite3_stmt* get() const { return stmt_; }
  // What went wrong in Prepare.
  std::string Error(sqlite3* db) const { return error_.empty() ? sqlite3_errmsg(db) : error_; }

 private:
  int Bind(int index, const Value& value) {
    if (std::holds_alternative<std::int64_t>(value)) return sqlite3_bind_int64(stmt_, index, std::get<std::int64_t>(value));
    if (std::holds_alternative<double>(value)) return sqlite3_bind_double(stmt_, index, std::get<double>(value));
    if (const auto* text = std::get_if<std::string>(&value)) {
      // The Params outlive the statement, so SQLite need not copy the text.
      return sqlite3_bind_text64(stmt_, index, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    return sqlite3_bind_null(stmt_, index);
  }

  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

ColumnKind KindOf(sqlite3_stmt* stmt, int column) {
  if (const char* declared = sqlite3_column_decltype(stmt, column)) {
    std::string_view type(declared);
    if (EqualsNoCase(type, "INTEGER") || EqualsNoCase(type, "BOOLEAN")) return ColumnKind::Integer;
    for (std::string_view floating : {"NUMERIC", "FLOAT", "DOUBLE", "REAL"}) {
      if (EqualsNoCase(type, floating)) return ColumnKind::Floating;
    }
    if (EqualsNoCase(type, "BLOB")) return ColumnKind::Bytes;
    return ColumnKind::Text;
  }
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return ColumnKind::Integer;
    case SQLITE_FLOAT: return ColumnKind::Floating;
    case SQLITE_BLOB: return ColumnKind::Bytes;
    case SQLITE_TEXT: return ColumnKind::Text;
    default: return ColumnKind::Null;
  }
}

std::string ColumnBytes(sqlite3_stmt* stmt, int column, bool as_text) {
  const void* data = as_text ? static_cast<const void*>(sqlite3_column_text(stmt, column))
                             : sqlite3_column_blob(stmt, column);
  const int size = sqlite3_column_bytes(stmt, column);
  return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
}

Value ReadColumn(sqlite3_stmt* stmt, int column, ColumnKind kind) {
  const int type = sqlite3_column_type(stmt, column);
  if (type == SQLITE_NULL) return nullptr;
  if (kind == ColumnKind::Null) {  // no declared type and NULL on the first row: keep what comes
    kind = type == SQLITE_INTEGER ? ColumnKind::Integer
           : type == SQLITE_FLOAT ? ColumnKind::Floating
           : type == SQLITE_BLOB  ? ColumnKind::Bytes
                                  : ColumnKind::Text;
  }
  switch (kind) {
    case ColumnKind::Integer: return static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
    case ColumnKind::Floating: return sqlite3_column_double(stmt, column);
    case ColumnKind::Bytes: return ColumnBytes(stmt, column, false);
    default: return ColumnBytes(stmt, column, true);
  }
}

sqlite3* OpenHandle(const std::string& path, int flags, std::string* error) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    return handle;
  }
  *error = handle != nullptr ? sqlite3_errmsg(handle) : "unknown error";
  sqlite3_close_v2(handle);
  return nullptr;
}

// Reads the file's schema before anything is written: a file that is not a database fails here
// (sqlite3_open_v2 alone accepts any file) and is left as it was.
bool ProbeReadable(sqlite3* handle, std::string* error) {
  Statement probe;
  int rc = probe.Prepare(handle, "select count(*) from sqlite_master", {});
  if (rc == SQLITE_OK) rc = sqlite3_step(probe.get());
  if (rc == SQLITE_ROW) return true;
  *error = sqlite3_errmsg(handle);
  return false;
}

bool ExecScript(sqlite3* handle, const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(handle, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message != nullptr ? message : sqlite3_errmsg(handle);
  sqlite3_free(message);
  return false;
}

bool ApplySchema(sqlite3* handle, std::string_view schema, std::string* error) {
  if (!ExecScript(handle, "PRAGMA journal_mode=WAL", error)) return false;
  if (!ExecScript(handle, "BEGIN IMMEDIATE", error)) return false;
  if (ExecScript(handle, std::string(schema).c_str(), error) && ExecScript(handle, "COMMIT", error)) return true;
  std::string ignored;
  ExecScript(handle, "ROLLBACK", &ignored);
  return false;
}

// A file an earlier version left open to others is narrowed to its owner; links are not followed.
void NarrowToOwner(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
    fchmodat(AT_FDCWD, path.c_str(), info.st_mode & 0700, AT_SYMLINK_NOFOLLOW);
}

// The files hold the account's index and the record of the folders this computer bound, so
// they are their owner's alone: a missing file is created 0600 before SQLite opens it (SQLite
// gives its -wal and -shm files the database's mode), and existing ones are narrowed. A link in
// the file's place is refused. No descriptor of an existing file is opened and closed here:
// that would drop the locks SQLite holds on it for every connection of this process.
bool PrepareFile(const std::string& path, std::string* error) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      *error = std::strerror(ELOOP);
      return false;
    }
  } else if (errno == ENOENT) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      *error = std::strerror(errno);
      return false;
    }
    if (fd >= 0) ::close(fd);
  } else {
    *error = std::strerror(errno);
    return false;
  }
  for (const char* suffix : {"", "-wal", "-shm"}) NarrowToOwner(path + suffix);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct Database::Impl {
  std::uint64_t id = next_database_id++;
  std::shared_ptr<ConnectionRegistry> registry = std::make_shared<ConnectionRegistry>();

  sqlite3* Current() const { return ThisThreadConnection(id); }
};

Database::Database(std::string path) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {}

Database::~Database() { impl_->registry->CloseAll(); }

std::unique_ptr<Database> Database::Open(const std::string& path, std::string_view schema) {
  std::string error;
  sqlite3* handle = PrepareFile(path, &error) ? OpenHandle(path, SQLITE_OPEN_READWRITE, &error) : nullptr;
  if (handle != nullptr && !(ProbeReadable(handle, &error) && ApplySchema(handle, schema, &error))) {
    sqlite3_close_v2(handle);
    handle = nullptr;
  }
  if (handle == nullptr) throw DatabaseError("Failed to open database \"" + path + "\" : " + error);
  std::unique_ptr<Database> db(new Database(path));
  KeepThisThreadConnection(db->impl_->id, db->impl_->registry, handle);
  return db;
}

sqlite3* Database::Connection() {
  if (sqlite3* handle = impl_->Current()) return handle;
  std::string error;
  // No CREATE here: a file removed behind our back must not come back empty and schema-less.
  sqlite3* handle = OpenHandle(path_, SQLITE_OPEN_READWRITE, &error);
  if (handle == nullptr) {
    base::WriteErrorLog("Database", "Failed to open database \"" + path_ + "\" : " + error);
    return nullptr;
  }
  KeepThisThreadConnection(impl_->id, impl_->registry, handle);
  return handle;
}

bool Database::Execute(std::string_view sql, const Params& params) {
  sqlite3* db = Connection();
  if (db == nullptr) return false;
  Statement statement;
  if (int rc = statement.Prepare(db, sql, params); rc != SQLITE_OK) {
    base::WriteErrorLog("Database", FailureText("Could not prepare SQL statement", rc, sql, statement.Error(db)));
    return false;
  }
  if (statement.get() == nullptr) return true;  // only blanks or a comment
  const int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  base::WriteErrorLog("Database", FailureText("Error executing SQL", rc, sql, db));
  return false;
}

bool Database::ReadRows(std::string_view sql, const Params& params, const RowHandler& on_row,
                        std::vector<std::string>& names) {
  sqlite3* db = Connection();
  if (db == nullptr) return false;
  Statement statement;
  if (int rc = statement.Prepare(db, sql, params); rc != SQLITE_OK) {
    const std::string text = FailureText("Could not prepare SQL statement", rc, sql, statement.Error(db));
    base::WriteErrorLog("Database", text);
    if (rc == SQLITE_BUSY) throw DatabaseError(text);
    return false;
  }
  sqlite3_stmt* stmt = statement.get();
  if (stmt == nullptr) return true;

  const int columns = sqlite3_column_count(stmt);
  for (int i = 0; i < columns; ++i) names.emplace_back(sqlite3_column_name(stmt, i));
  std::vector<ColumnKind> kinds;
  bool any_row = false;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (kinds.empty()) {
      for (int i = 0; i < columns; ++i) kinds.push_back(KindOf(stmt, i));
    }
    std::vector<Value> row;
    for (int i = 0; i < columns; ++i) row.push_back(ReadColumn(stmt, i, kinds[i]));
    any_row = true;
    if (!on_row(names, kinds, std::move(row))) return false;
  }
  if (rc == SQLITE_DONE) return true;
  const std::string text =
      FailureText(any_row ? "Could not retrieve data" : "Error executing SQL statement", rc, sql, db);
  base::WriteErrorLog("Database", text);
  if (rc == SQLITE_BUSY) throw DatabaseError(FailureText("Could not prepare SQL statement", rc, sql, db));
  return false;
}

ResultTable Database::Query(std::string_view sql, const Params& params) {
  std::vector<std::string> names;
  std::vector<ColumnKind> kinds;
  std::vector<std::vector<Value>> rows;
  ReadRows(sql, params,
           [&](const std::vector<std::string>&, const std::vector<ColumnKind>& row_kinds,
               std::vector<Value>&& row) {
             if (kinds.empty()) kinds = row_kinds;
             rows.push_back(std::move(row));
             return true;
           },
           names);
  return ResultTable(std::move(names), std::move(kinds), std::move(rows));
}

bool Database::QueryEach(std::string_view sql, const Params& params,
                         const std::function<bool(const ResultTable& row)>& each) {
  std::vector<std::string> names;
  return ReadRows(sql, params,
                  [&each](const std::vector<std::string>& row_names,
                          const std::vector<ColumnKind>& kinds, std::vector<Value>&& row) {
                    std::vector<std::vector<Value>> rows;
                    rows.push_back(std::move(row));
                    return each(ResultTable(row_names, kinds, std::move(rows)));
                  },
                  names);
}

std::string Database::QueryText(std::string_view sql, const Params& params) {
  ResultTable table = Query(sql, params);
  return table.Count() > 0 && !table.Names().empty() ? table.AsString(table.Names().front()) : std::string();
}

void Database::BeginTransaction() {
  sqlite3* db = Connection();
  if (db == nullptr) throw DatabaseError("Could not begin transaction: failed to open database \"" + path_ + "\"");
  if (sqlite3_get_autocommit(db) == 0) throw DatabaseError("Transaction already open");
  // IMMEDIATE takes the write lock now, so two batch writers queue on the busy time-out instead of
  // one failing when it upgrades a read lock.
  const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const std::string text = FailureText("Could not begin transaction", rc, "BEGIN IMMEDIATE", db);
    base::WriteErrorLog("Database", text);
    throw DatabaseError(text);
  }
}

void Database::Commit() {
  sqlite3* db = impl_->Current();
  if (db == nullptr || sqlite3_get_autocommit(db) != 0) throw DatabaseError("No transaction open");
  const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return;
  // The batch did not land: say so rather than let the writer believe it did.
  const std::string text = FailureText("Error executing SQL", rc, "COMMIT", db);
  base::WriteErrorLog("Database", text);
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  throw DatabaseError(text);
}

void Database::Rollback() {
  sqlite3* db = impl_->Current();
  if (db == nullptr || sqlite3_get_autocommit(db) != 0) return;
  if (int rc = sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    base::WriteErrorLog("Database", FailureText("Error executing SQL", rc, "ROLLBACK", db));
  }
}

bool Database::InTransaction() const {
  sqlite3* db = impl_->Current();
  return db != nullptr && sqlite3_get_autocommit(db) == 0;
}

bool Database::TableExists(std::string_view name) {
  // Temporary tables of this thread's connection count too (work tables live there).
  const std::string table(name);
  return Query("select [sql] from sqlite_master where [type] = 'table' and lower(name) = lower(?) "
               "union all "
               "select [sql] from sqlite_temp_master where [type] = 'table' and lower(name) = lower(?)",
               {table, table})
             .Count() > 0;
}

}  // namespace vh::store
