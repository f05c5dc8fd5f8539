#include "index/file_history.h"

#include <exception>

#include "base/error_log.h"

namespace vh::index {
namespace {

std::optional<FileHistory> Read(std::string_view tag, const web::DocumentReply& reply) {
  if (!reply.delivered) return std::nullopt;
  std::string error;
  auto history = ParseFileHistory(reply.bytes, error);
  if (!history) {
    base::WriteErrorLog(tag, "reply refused: " + error);
    return std::nullopt;
  }
  for (const std::string& line : history->refused_rows) base::WriteErrorLog(tag, line);
  return history;
}

}  // namespace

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

std::optional<FileHistory> GetPreviousVersions(const web::Caller& caller, const web::FileVersionsRequest& request,
                                               std::chrono::milliseconds read_timeout) {
  return Read("GetPreviousVersions", web::XMLPreviousVersions(caller, request, read_timeout));
}

std::optional<FileHistory> GetDeleteVersions(const web::Caller& caller, std::chrono::milliseconds read_timeout) {
  return Read("GetDeleteVersions", web::XMLDeleteVersions(caller, read_timeout));
}

}  // namespace vh::index
