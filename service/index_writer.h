#pragma once

#include <initializer_list>
#include <string>

#include "store/database.h"

namespace vh::service {

// Writes the XML documents of the index and the change report: `<index>` holding one
// `<table name="…">` per table, one `<row>` per result row, one child element per column.
class IndexWriter {
 public:
  // The named columns of every row of `rows`; those in `base64_columns` as Base64 of their text.
  void Table(const std::string& name, store::ResultTable rows, std::initializer_list<const char*> columns,
             std::initializer_list<const char*> base64_columns);
  void EmptyTable(const std::string& name);
  std::string Document() const;

 private:
  std::string out_;
};

}  // namespace vh::service
