/*
 * Fetches the shares this account joined, and the contents of one shown folder. Each routine sends
 * its web request, then hands the reply to a shared Read with the matching parser. Read returns
 * nothing for an undelivered reply, and logs a refused reply and every left-out row under the
 * routine's tag.
 */
#include "index/share_calls.h"

#include "base/error_log.h"

namespace vh::index {
namespace {

// `parse` is any callable taking the bytes and an error string, so a parser that needs more
// arguments can be wrapped in a lambda.
template <typename Listing, typename Parse>
std::optional<Listing> Read(std::string_view tag, const web::DocumentReply& reply, Parse parse) {
  // An undelivered reply returns nothing without a log line here.
  if (!reply.delivered) return std::nullopt;
  std::string error;
  std::optional<Listing> listing = parse(reply.bytes, error);
  if (!listing) {
    base::WriteErrorLog(tag, "reply refused: " + error);
    return std::nullopt;
  }
  for (const std::string& line : listing->refused_rows) base::WriteErrorLog(tag, line);
  return listing;
}

}  // namespace

std::optional<JoinedShares> GetOtherShareFolder(const web::Caller& caller, const std::string& user_name,
                                                std::chrono::milliseconds read_timeout) {
  return Read<JoinedShares>("GetOtherShareFolder", web::GetOtherShareFolder(caller, user_name, read_timeout),
                            ParseJoinedShares);
}

std::optional<ShareItems> GetShareItem(const web::Caller& caller, const TShareFoldInfo& shown,
                                       std::chrono::milliseconds read_timeout) {
  // The service is asked with the owner's id and folder id. The lambda holds `shown` by reference,
  // which is fine because Read calls it before returning.
  return Read<ShareItems>("GetShareItem",
                          web::GetShareItem(caller, {shown.UserId, shown.Folderid}, read_timeout),
                          [&shown](std::string_view bytes, std::string& error) {
                            return ParseShareItems(bytes, shown, error);
                          });
}

}  // namespace vh::index
