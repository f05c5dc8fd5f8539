#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"

namespace vh::service {

// The code of an account's referral link: 32 lower-case hex digits, made at random the first
// time it is asked for and kept. Nothing when it could not be stored.
std::optional<std::string> ReferralCodeOf(store::Database& db, std::int64_t account);

// The referral link's path on the service: "/referral/" and the code.
std::string ReferralPath(std::string_view code);

// Notes that `account`, just registered, came through the referral link with `code`; an
// unknown code (or the registering account's own) is no referral and changes nothing.
void RecordReferral(store::Database& db, std::int64_t account, std::string_view code);

}  // namespace vh::service
