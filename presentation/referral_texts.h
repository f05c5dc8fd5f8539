#pragma once

#include <string>
#include <vector>

#include "app/referral.h"

namespace vh::presentation {

// The referral page ("ReferFriends").
inline constexpr const char* kReferralCaption = "Vanehold - Refer Friends";
inline constexpr const char* kReferralFailed = "We encountered an internal error. Please try again.";

// The "State" column: "Registered" for the code "0", "Installed" for "1", and for any other code
// "Unknown (" + the code + ")", so that a state the client does not know is still told apart.
std::string ReferralStateText(const std::string& code);

// One row of the list: "NO" counted from 1, "Email", "State", "Date" (the first 19 characters of
// the registration time, from service time to local time).
struct ReferralRowText {
  std::string number, email, state, date;
};
std::vector<ReferralRowText> ReferralRows(const std::vector<app::ReferredFriend>& friends);

}  // namespace vh::presentation
