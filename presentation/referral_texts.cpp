/*
 * Turns referred friends into the referral list's text rows, numbering them and converting state
 * codes and service times.
 */
#include "presentation/referral_texts.h"

#include "presentation/service_time.h"

namespace vh::presentation {

std::string ReferralStateText(const std::string& code) {
  if (code == "0") return "Registered";
  if (code == "1") return "Installed";
  return "Unknown (" + code + ")";
}

std::vector<ReferralRowText> ReferralRows(const std::vector<app::ReferredFriend>& friends) {
  std::vector<ReferralRowText> rows;
  // The number comes from rows.size() + 1 before each push, so rows count 1, 2, 3 in the friends'
  // order.
  for (const app::ReferredFriend& f : friends)
    rows.push_back({std::to_string(rows.size() + 1), f.email, ReferralStateText(f.state),
                    ServiceTimeAsLocal(f.date.substr(0, 19))});
  return rows;
}

}  // namespace vh::presentation
