#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "web/document_calls.h"
#include "web/service_call.h"

namespace vh::web {

// The referral page's two requests, signed with the account; one attempt each.

// The path of the account's referral link on the service (line 1 of a "1"); nothing on any
// other reply, which is logged under "GetReferFriendsLink" as the whole reply, "_" and the URL.
std::optional<std::string> GetReferFriendsLink(const Caller& caller);

// The accounts registered through the link: table "referralstatus", read within 5 s.
inline constexpr std::chrono::milliseconds kReferralStatusTimeout{5000};
DocumentReply XMLReferralStatus(const Caller& caller);

}  // namespace vh::web
