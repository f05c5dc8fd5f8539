/*
 * Fetches the file-link listings and reads each reply with ParseLinkTables. Each routine sends its
 * web request, then Read turns an undelivered reply into nothing, logs a refused reply under the
 * routine's tag, and logs every row left out even when the reply is kept.
 */
#include "base/error_log.h"
#include "index/link_tables.h"

namespace vh::index {
namespace {

// The reply read, its left-out rows logged under `tag`; nothing when none came or it was refused.
std::optional<LinkTables> Read(std::string_view tag, const web::DocumentReply& reply, LinkReply expected) {
  // An undelivered reply returns nothing without a log line here.
  if (!reply.delivered) return std::nullopt;
  std::string error;
  std::optional<LinkTables> tables = ParseLinkTables(reply.bytes, expected, error);
  if (!tables) {
    base::WriteErrorLog(tag, "reply refused: " + error);
    return std::nullopt;
  }
  // Refused rows do not fail the reply: they are only logged, one line each.
  for (const std::string& line : tables->refused_rows) base::WriteErrorLog(tag, line);
  return tables;
}

}  // namespace

std::optional<std::vector<LinkRow>> GetLinkInfo(const web::Caller& caller) {
  auto tables = Read("GetLinkInfo", web::XMLLinks(caller, web::kLinkListTimeout), LinkReply::kLinks);
  if (!tables) return std::nullopt;
  // Only the links are handed back; the reply held no file table, since kLinks skips it.
  return std::move(tables->links);
}

std::optional<std::vector<LinkFileRow>> GetShareFile(const web::Caller& caller, std::int64_t link_id) {
  auto tables = Read("GetShareFile", web::XMLLinkFiles(caller, link_id, web::kLinkListTimeout), LinkReply::kFiles);
  if (!tables) return std::nullopt;
  return std::move(tables->files);
}

std::optional<LinkTables> CheckIfShare(const web::Caller& caller, const web::CheckLinkRequest& request) {
  return Read("CheckIfShare", web::XMLCheckLink(caller, request, web::kCheckLinkTimeout), LinkReply::kBoth);
}

}  // namespace vh::index
