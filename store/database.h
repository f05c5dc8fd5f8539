#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace vh::store {

// A value bound to a "?" placeholder. Every value reaches SQLite this way; no text is spliced
// into a statement.
using Value = std::variant<std::nullptr_t, std::int64_t, std::string, double>;
using Params = std::vector<Value>;

// Raised by Open ("Failed to open database ...") and by the result table's field access.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ColumnKind { Integer, Floating, Bytes, Text, Null };

// All rows of one query, read at once. Columns are found by name, case-insensitively.
class ResultTable {
 public:
  ResultTable() = default;
  ResultTable(std::vector<std::string> names, std::vector<ColumnKind> kinds,
              std::vector<std::vector<Value>> rows);

  int Count() const { return static_cast<int>(rows_.size()); }
  bool Eof() const { return current_ >= rows_.size(); }
  bool Next();  // false once past the last row
  void First() { current_ = 0; }
  int FieldIndex(std::string_view name) const;  // -1 when absent
  const std::vector<std::string>& Names() const { return names_; }  // column names in order

  std::string AsString(std::string_view name) const;
  std::int64_t AsInt(std::string_view name) const;
  bool IsNull(std::string_view name) const;

 private:
  const Value& Field(std::string_view name, int* index) const;

  std::vector<std::string> names_;
  std::vector<ColumnKind> kinds_;
  std::vector<std::vector<Value>> rows_;
  std::size_t current_ = 0;
};

// One database file. Each thread gets its own connection (WAL mode, 10 s busy time-out), so a
// batch writer's transaction holds its own statements only.
class Database {
 public:
  // Opens (creating when missing) and applies `schema` (statements that must be idempotent,
  // "create table if not exists ..."). Throws DatabaseError with the message
  // "Failed to open database \"<path>\" : <reason>" when the file cannot be used; a file that is
  // not a database is never overwritten.
  static std::unique_ptr<Database> Open(const std::string& path, std::string_view schema);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& Path() const { return path_; }

  // Runs one statement without rows. A failure is written to the error log (tag "Database")
  // and returns false; nothing is raised.
  bool Execute(std::string_view sql, const Params& params = {});
  // Reads all rows. A statement that cannot be prepared yields an empty table; a failure part-way
  // yields the rows read before it (both logged). A busy database after the time-out raises.
  ResultTable Query(std::string_view sql, const Params& params = {});
  // Reads the rows one at a time, for results too large to hold: `each` sees a table holding the
  // current row only, and ends the reading by returning false. True when every row was read;
  // false when `each` ended it or the reading failed (logged; a busy database raises as in Query).
  bool QueryEach(std::string_view sql, const Params& params,
                 const std::function<bool(const ResultTable& row)>& each);
  // Convenience: first column of the first row as text, empty when there is none.
  std::string QueryText(std::string_view sql, const Params& params = {});

  // Transactions belong to the calling thread's connection. A second BeginTransaction on the
  // same thread while one is open raises "Transaction already open". BeginTransaction waits for
  // the write lock (busy time-out) and raises when it cannot get it; Commit raises (after rolling
  // back) when the batch could not be written, so a batch writer never mistakes it for success.
  // Rollback without an open transaction does nothing.
  void BeginTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Tables of the file, and temporary tables of this thread's connection; name case-insensitive.
  bool TableExists(std::string_view name);

 private:
  explicit Database(std::string path);
  sqlite3* Connection();  // this thread's connection, opened on first use
  using RowHandler = std::function<bool(const std::vector<std::string>& names,
                                        const std::vector<ColumnKind>& kinds,
                                        std::vector<Value>&& row)>;
  // Runs a query and hands each row to `on_row`; what Query and QueryEach return.
  bool ReadRows(std::string_view sql, const Params& params, const RowHandler& on_row,
                std::vector<std::string>& names);

  struct Impl;
  std::string path_;
  std::unique_ptr<Impl> impl_;
};

// Scope guard for a batch writer: commits on Commit(), rolls back if left without.
class Transaction {
 public:
  explicit Transaction(Database& db) : db_(db) { db_.BeginTransaction(); }
  ~Transaction() {
    if (open_) {
      try { db_.Rollback(); } catch (...) {}
    }
  }
  void Commit() { db_.Commit(); open_ = false; }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace vh::store
