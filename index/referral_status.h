#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/referral_calls.h"

namespace vh::index {

// One account registered through the referral link, as the service lists it.
struct ReferralRow {  // "referralstatus"
  std::string username;   // the friend's account name
  std::string user_type;  // the friend's state code
  std::string regtime;    // registration time, service time
};

// Reads the reply: the rows of the table "referralstatus" in document order. Nothing, with
// `error` saying why, when it is not well-formed XML, has no such table, or a row lacks a column.
std::optional<std::vector<ReferralRow>> ParseReferralStatus(std::string_view bytes, std::string& error);

// One request and its reply read; nothing when either failed (logged as "GetReferralStatus").
std::optional<std::vector<ReferralRow>> GetReferralStatus(const web::Caller& caller);

}  // namespace vh::index
