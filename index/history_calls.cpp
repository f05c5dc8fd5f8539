/*
 * Two listing routines, each of which sends its web request and passes the reply to one shared
 * reader. That reader logs under the routine's name and returns the parsed history or nothing.
 */
#include "index/history_calls.h"

#include "base/error_log.h"

namespace vh::index {
namespace {

std::optional<FileHistory> Read(std::string_view tag, const web::DocumentReply& reply) {
  // An undelivered reply returns nothing at once and adds no log line here.
  if (!reply.delivered) return std::nullopt;
  std::string error;
  auto history = ParseFileHistory(reply.bytes, error);
  if (!history) {
    base::WriteErrorLog(tag, "reply refused: " + error);
    return std::nullopt;
  }
  // Refused rows are only logged; the rest of the history is still returned.
  for (const std::string& line : history->refused_rows) base::WriteErrorLog(tag, line);
  return history;
}

}  // namespace

std::optional<FileHistory> GetPreviousVersions(const web::Caller& caller, const web::FileVersionsRequest& request,
                                               std::chrono::milliseconds read_timeout) {
  return Read("GetPreviousVersions", web::XMLPreviousVersions(caller, request, read_timeout));
}

std::optional<FileHistory> GetDeleteVersions(const web::Caller& caller, std::chrono::milliseconds read_timeout) {
  return Read("GetDeleteVersions", web::XMLDeleteVersions(caller, read_timeout));
}

}  // namespace vh::index
