/*
 * Streams an XML index built from queued table queries: Table and EmptyTable only record a name,
 * SQL, parameters and column lists, and Write later runs each query in order, turns every row into
 * elements and hands the text to a writer whenever the buffer passes kPieceBytes.
 */
#include "service/index_writer.h"

#include <algorithm>

#include "base/base64.h"

namespace vh::service {
namespace {

// Rows are gathered up to about this much before they go out.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Values are ids, numbers, times or Base64: nothing to escape but the rare "&" or "<" in a time.
void AppendEscaped(std::string& out, std::string_view text) {
  // Each pass copies the text before the next special character, then its reference, then drops
  // both; for "a<b" that gives "a", "&lt;" and finally "b" after the loop.
  for (auto at = text.find_first_of("&<>"); at != std::string_view::npos;
       at = text.find_first_of("&<>")) {
    out.append(text.substr(0, at));
    out += text[at] == '&' ? "&amp;" : text[at] == '<' ? "&lt;" : "&gt;";
    text.remove_prefix(at + 1);
  }
  out.append(text);
}

void AppendElement(std::string& out, std::string_view name, std::string_view value) {
  out += '<';
  out += name;
  out += '>';
  AppendEscaped(out, value);
  out += "</";
  out += name;
  out += '>';
}

}  // namespace

void IndexDocument::Table(std::string name, std::string sql, store::Params params,
                          std::initializer_list<const char*> columns,
                          std::initializer_list<const char*> base64_columns) {
  tables_.push_back({std::move(name), std::move(sql), std::move(params), columns, base64_columns});
}

void IndexDocument::EmptyTable(std::string name) { tables_.push_back({std::move(name), "", {}, {}, {}}); }

bool IndexDocument::Write(const std::function<bool(std::string_view piece)>& write) const {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><index>";
  // A piece goes out only once the buffer reaches 64 KiB, so a piece may run past that by up to
  // one row; returning write's answer lets the row callback report a refused piece.
  auto flush_when_full = [&] {
    if (out.size() < kPieceBytes) return true;
    const bool written = write(out);
    out.clear();
    return written;
  };
  for (const TableQuery& table : tables_) {
    out += "<table name=\"" + table.name + "\">";
    // An empty query skips the database and leaves an empty table element.
    const bool complete =
        table.sql.empty() ||
        db_.QueryEach(table.sql, table.params, [&](const store::ResultTable& row) {
          out += "<row>";
          for (const char* column : table.columns) {
            const std::string value = row.AsString(column);
            const bool base64 =
                std::any_of(table.base64_columns.begin(), table.base64_columns.end(),
                            [column](std::string_view b64) { return b64 == column; });
            AppendElement(out, column, base64 ? base::Base64Encode(value) : value);
          }
          out += "</row>";
          return flush_when_full();
        });
    if (!complete) return false;
    out += "</table>";
  }
  out += "</index>";
  return write(out);
}

}  // namespace vh::service
