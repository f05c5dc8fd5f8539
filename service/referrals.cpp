/*
 * Gives each account one stored referral code, returning the kept one or storing a new random one.
 * A referral is recorded only when an INSERT…SELECT finds the code under another account.
 */
#include "service/referrals.h"

#include "base/random_text.h"

namespace vh::service {

std::optional<std::string> ReferralCodeOf(store::Database& db, std::int64_t account) {
  // An empty result counts as no code stored yet.
  const std::string held = db.QueryText("SELECT code FROM referral_codes WHERE account_id = ?", {account});
  if (!held.empty()) return held;
  const std::string code = base::RandomHexText(16);
  if (!db.Execute("INSERT INTO referral_codes(account_id, code) VALUES(?, ?)", {account, code})) return std::nullopt;
  return code;
}

std::string ReferralPath(std::string_view code) { return "/referral/" + std::string(code); }

void RecordReferral(store::Database& db, std::int64_t account, std::string_view code) {
  db.Execute("INSERT INTO referrals(account_id, referrer_id)"
             " SELECT ?1, account_id FROM referral_codes WHERE code = ?2 AND account_id <> ?1",
             {account, std::string(code)});
}

}  // namespace vh::service
