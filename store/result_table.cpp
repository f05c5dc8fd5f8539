/*
 * Holds a query result in memory as column names, declared kinds and rows of Value variants,
 * walked by the cursor current_ that Next advances. The typed getters all read the current row
 * through Field, which throws DatabaseError when the table has no rows, the column is unknown or
 * the cursor is past the end.
 */
#include "store/database.h"

#include <strings.h>

#include <charconv>

namespace vh::store {

ResultTable::ResultTable(std::vector<std::string> names, std::vector<ColumnKind> kinds,
                         std::vector<std::vector<Value>> rows)
    : names_(std::move(names)), kinds_(std::move(kinds)), rows_(std::move(rows)) {}

bool ResultTable::Next() {
  if (!Eof()) ++current_;
  return !Eof();
}

int ResultTable::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Names match ignoring ASCII case and only at equal length; the first match wins.
    if (names_[i].size() == name.size() && strncasecmp(names_[i].data(), name.data(), name.size()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

const Value& ResultTable::Field(std::string_view name, int* index) const {
  if (rows_.empty()) throw DatabaseError("Field " + std::string(name) + " Not found. Empty dataset");
  *index = FieldIndex(name);
  if (*index < 0) throw DatabaseError("Field not found in dataset: " + std::string(name));
  if (Eof()) throw DatabaseError("Table is at End of File");
  return rows_[current_][*index];
}

std::string ResultTable::AsString(std::string_view name) const {
  int index = 0;
  const Value& value = Field(name, &index);
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (const auto* real = std::get_if<double>(&value)) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *real);
    // to_chars writes the shortest text that reads back as the same double, so 0.1 gives "0.1"; a
    // NULL value gives an empty string.
    return ec == std::errc() ? std::string(buffer, end) : std::string();
  }
  return {};
}

std::int64_t ResultTable::AsInt(std::string_view name) const {
  int index = 0;
  const Value& value = Field(name, &index);
  if (std::holds_alternative<std::nullptr_t>(value)) return 0;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  // A real is truncated toward zero: 2.9 gives 2 and -2.9 gives -2; text and any other kind throw.
  if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
  throw DatabaseError("Not an integer or numeric field");
}

bool ResultTable::IsNull(std::string_view name) const {
  int index = 0;
  return std::holds_alternative<std::nullptr_t>(Field(name, &index));
}

}  // namespace vh::store
