/*
 * Sends the two referral requests with the bare account form. The link request is judged by its
 * status line and by the line holding the path. The status request returns the XML document, read
 * within kReferralStatusTimeout.
 */
#include "web/referral_calls.h"

#include "base/error_log.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"
#include "web/account_form.h"

namespace vh::web {

std::optional<std::string> GetReferFriendsLink(const Caller& caller) {
  const TextReply reply = SendSigned(caller, protocol::kReferralLinkPath, AccountForm(caller));
  if (IsAccepted(reply) && !reply.Line(protocol::kReferralPathLine).empty())
    return reply.Line(protocol::kReferralPathLine);
  std::string whole;
  // The lines are joined with LF, not the CR LF of JoinReplyLines, before they are logged.
  for (const std::string& line : reply.lines) whole += (whole.empty() ? "" : "\n") + line;
  base::WriteErrorLog("GetReferFriendsLink", whole + "_" + caller.web.base_url + protocol::kReferralLinkPath);
  return std::nullopt;
}

DocumentReply XMLReferralStatus(const Caller& caller) {
  return FetchSignedDocument(caller, protocol::kReferralStatusPath, AccountForm(caller), kReferralStatusTimeout);
}

}  // namespace vh::web
