/*
 * Asks the service for the referral listing and parses it; an undelivered reply returns nothing
 * without logging, while a refused one is logged.
 */
#include "base/error_log.h"
#include "index/referral_status.h"

namespace vh::index {

std::optional<std::vector<ReferralRow>> GetReferralStatus(const web::Caller& caller) {
  const web::DocumentReply reply = web::XMLReferralStatus(caller);
  if (!reply.delivered) return std::nullopt;
  std::string error;
  auto rows = ParseReferralStatus(reply.bytes, error);
  if (!rows) base::WriteErrorLog("GetReferralStatus", "reply refused: " + error);
  return rows;
}

}  // namespace vh::index
