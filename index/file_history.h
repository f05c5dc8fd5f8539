#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_document.h"

namespace vh::index {

// A file's versions or the recycle bin's deleted files, as the service lists them: one
// "s3synchronize" row each (names decoded), in the order of the reply. For versions the last
// row is the file's current version; for the recycle bin the last is the newest deletion.
struct FileHistory {
  std::vector<FileRow> rows;
  // One line per row left out (a malformed number, a name that cannot be an entry here).
  std::vector<std::string> refused_rows;
};

// Reads a listing's reply. Nothing, with `error` saying why, when it is not well-formed XML,
// has no "s3synchronize" table or a row lacks a column: a refusal ("0") among them.
std::optional<FileHistory> ParseFileHistory(std::string_view bytes, std::string& error);

}  // namespace vh::index
