#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vh::index {

// How the service's XML replies are read: one element `table` per table, told apart by its
// attribute `name`, anywhere in the document; its child elements are the rows, and each row's
// child elements the columns, found by name. The index, the history listings, the file links
// and the referrals all come this way.

// Parses a reply body into `xml`: a byte-order mark selects the encoding, UTF-8 without one.
// False with `error` when it is not well-formed or has no document element. pugixml throws
// when it runs out of memory; the caller catches.
bool LoadReplyDocument(std::string_view bytes, pugi::xml_document& xml, std::string& error);

// The table element of that name anywhere in a parsed reply; a null node when there is none.
pugi::xml_node FindTable(pugi::xml_node root, std::string_view name);

// Ids go to the log, which must stay readable: printable ASCII only, and not too much of it.
std::string LogSafe(std::string_view text);

// Reads the columns of one row. A missing column fails the whole reply (the service sent some
// other layout) and the reads after it return empty values; a malformed number spoils only its
// own row.
class RowReader {
 public:
  explicit RowReader(pugi::xml_node row) : row_(row) {}

  std::string Text(const char* column);
  std::string Base64Text(const char* column);
  std::string Base64Bytes(const char* column);
  std::int64_t Number(const char* column);

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // Why the row cannot be used; empty when it can.
  const std::string& BadValue() const { return bad_value_; }
  bool Complete() const { return error_.empty() && bad_value_.empty(); }

 private:
  std::string Raw(const char* column);

  pugi::xml_node row_;
  std::string error_;
  std::string bad_value_;
};

// Reads the tables of one reply; the first table that cannot be read stops the rest and leaves
// `error`. Rows left out are listed in `refused_rows`.
class TableReader {
 public:
  TableReader(pugi::xml_node root, std::vector<std::string>& refused_rows, std::string& error)
      : root_(root), refused_rows_(refused_rows), error_(error) {}

  // Reads every row element of the named table with read_row(reader, number); a row for which
  // it returns nothing (without a reader failure) is left out, and so is a row with a malformed
  // number, which is listed among the refused rows.
  template <typename Row, typename ReadRow>
  bool Read(std::string_view name, std::vector<Row>& rows, ReadRow read_row) {
    const pugi::xml_node table = FindTable(root_, name);
    if (!table) {
      error_ = "no table \"" + std::string(name) + "\"";
      return false;
    }
    std::size_t number = 0;
    for (pugi::xml_node row : table.children()) {
      if (row.type() != pugi::node_element) continue;
      ++number;
      RowReader reader(row);
      std::optional<Row> value = read_row(reader, number);
      if (reader.Failed()) {
        error_ = Where(name, number) + ": " + reader.Error();
        return false;
      }
      if (!reader.BadValue().empty()) {
        Refuse(name, number, "refused: " + reader.BadValue());
        continue;
      }
      if (value) rows.push_back(std::move(*value));
    }
    return true;
  }

  // Lists a row left out of the document; `why` follows the table's name and row number.
  void Refuse(std::string_view name, std::size_t number, const std::string& why) {
    refused_rows_.push_back(Where(name, number) + " " + why);
  }

 private:
  static std::string Where(std::string_view name, std::size_t number) {
    return "table \"" + std::string(name) + "\" row " + std::to_string(number);
  }

  pugi::xml_node root_;
  std::vector<std::string>& refused_rows_;
  std::string& error_;
};

}  // namespace vh::index
