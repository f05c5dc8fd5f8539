#pragma once

#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "service/accounts.h"
#include "service/request_form.h"
#include "store/database.h"

namespace vh::service {

// How far the "date" header may be from the service clock, either way.
inline constexpr std::time_t kAllowedClockSkewSeconds = 15 * 60;

enum class Verdict {
  Accepted,
  BadDate,          // missing, malformed or outside the allowed skew
  UnknownAccount,   // no such account, or the form names none
  BadSignature,     // "Authorization" is not the signature under the account's digest
  AccountMismatch,  // "userid" and "username" name different accounts
  Repeated,         // the very request was accepted before, while its date is still accepted
};

struct Verification {
  Verdict verdict = Verdict::BadDate;
  std::optional<Account> signer;  // set only when accepted
};

// Checks a signed request. The account is the one the form names by "userid" (its number) or,
// failing that, "username"; when both are given they must name the same account. The date must
// parse and lie within kAllowedClockSkewSeconds of `now`; the signature must equal
// RequestSignature(signed_fields, date, the account's password digest), compared in constant
// time. The date is checked first and an unknown account costs the same signature work as a known
// one, so a refusal tells nothing about which accounts exist.
Verification VerifySignedRequest(store::Database& db, const RequestForm& form,
                                 std::string_view date_header, std::string_view authorization,
                                 std::string_view signed_fields, std::time_t now);

// A request one of several accounts may have signed (a member reads a shared folder that the form
// names by its owner): the date as above, then the signature under the digest of each of
// `accounts`, every one checked. The first account whose digest gives the signature; nothing
// when none does or the date is refused.
std::optional<Account> VerifySignedByAnyOf(const std::vector<Account>& accounts, std::string_view date_header,
                                           std::string_view authorization, std::string_view signed_fields,
                                           std::time_t now);

}  // namespace vh::service
