#include <memory>
#include <optional>
#include <string>

#include "service/endpoints.h"
#include "service/referrals.h"
#include "service/signed_endpoint.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;

// "1" and the path of the account's referral link, the same every time.
EndpointReply ReferralLink(SignedCall& call) {
  const std::optional<std::string> code = ReferralCodeOf(call.db(), call.account);
  if (!code) return Refuse("referral link not stored", call.account);
  call.Commit();
  ReplyLines lines{protocol::status::kAccepted};
  lines.resize(protocol::kReferralPathLine + 1);
  lines[protocol::kReferralPathLine] = ReferralPath(*code);
  return {lines, call.account, "", nullptr};
}

// The accounts registered through the signer's link, in the order they registered. A referred
// account is "1" (installed) once it has backed up a file, "0" (registered) before.
EndpointReply ReferralStatus(SignedCall& call) {
  auto document = std::make_shared<IndexDocument>(call.db());
  document->Table("referralstatus",
                  "SELECT a.username AS username,"
                  " CASE WHEN EXISTS (SELECT 1 FROM files f WHERE f.account_id = a.account_id) THEN '1' ELSE '0' END"
                  " AS user_type, a.registered_at AS regtime"
                  " FROM referrals r JOIN accounts a ON a.account_id = r.account_id"
                  " WHERE r.referrer_id = ? ORDER BY a.account_id",
                  {call.account}, {"username", "user_type", "regtime"}, {});
  return {{protocol::status::kAccepted}, call.account, "", std::move(document)};
}

}  // namespace

void AddReferralEndpoints(httplib::Server& server, ServiceContext& context) {
  AddSignedEndpoint(server, context, protocol::kReferralLinkPath,
                    {.required = {field::kUserId}, .signed_fields = {field::kUserId}, .transaction = true},
                    ReferralLink);
  AddSignedEndpoint(server, context, protocol::kReferralStatusPath,
                    {.required = {field::kUserId}, .signed_fields = {field::kUserId}}, ReferralStatus);
}

}  // namespace vh::service
