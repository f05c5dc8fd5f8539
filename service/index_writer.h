#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace vh::service {

// The XML document of the index and of the change report: `<index>` holding one
// `<table name="…">` per table, one `<row>` per result row, one child element per column. Tables
// are described first and their rows read only while the document is written, one at a time, so
// an account of any size is sent in bounded memory.
class IndexDocument {
 public:
  explicit IndexDocument(store::Database& db) : db_(db) {}

  // The named columns of every row `sql` selects with `params`; those in `base64_columns` as
  // Base64 of their text.
  void Table(std::string name, std::string sql, store::Params params,
             std::initializer_list<const char*> columns,
             std::initializer_list<const char*> base64_columns);
  void EmptyTable(std::string name);

  // Writes the document to `write` in pieces of some tens of KiB. False when `write` refused a
  // piece or a table could not be read to its end: what was written is then not a whole document.
  bool Write(const std::function<bool(std::string_view piece)>& write) const;

 private:
  struct TableQuery {
    std::string name;
    std::string sql;  // empty: no rows
    store::Params params;
    std::vector<const char*> columns;
    std::vector<const char*> base64_columns;
  };

  store::Database& db_;
  std::vector<TableQuery> tables_;
};

}  // namespace vh::service
