/*
 * Loads the reply as XML, reads only its "s3synchronize" table into a scratch IndexDocument, and
 * moves out the file rows and refusal lines. Any failure returns nothing, with `error` saying why.
 */
#include "index/file_history.h"

#include <exception>

namespace vh::index {

std::optional<FileHistory> ParseFileHistory(std::string_view bytes, std::string& error) {
  error.clear();
  try {
    pugi::xml_document xml;
    if (!LoadReplyDocument(bytes, xml, error)) return std::nullopt;
    IndexDocument tables;
    if (!ReadFileTable(xml.document_element(), tables, error)) return std::nullopt;
    return FileHistory{std::move(tables.files), std::move(tables.refused_rows)};
  } catch (const std::exception& e) {  // pugixml throws when it runs out of memory
    error = std::string("cannot read the reply: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace vh::index
