/*
 * Verifies signed service requests in two ways: against the one account a form names, or against
 * each account of a list. Both check the date against the clock first, then compare the expected
 * signature with the sent one in constant time. VerifySignedRequest finds the account through
 * NamedAccount and computes the expected signature even when no account was found. Only then does
 * it choose a verdict, so the verdicts come in the order date, account, signature, mismatch.
 */
#include "service/request_verification.h"

#include <openssl/crypto.h>

#include <charconv>
#include <string>

#include "web/signature.h"

namespace vh::service {
namespace {

bool DateWithinSkew(std::string_view date_header, std::time_t now) {
  std::time_t sent = 0;
  if (!web::ParseDateText822(date_header, sent)) return false;
  // The difference is taken from the larger side, so no negative value appears. For example, sent
  // 1000 and now 1900 gives a skew of 900, which equals 15*60 and is accepted; 901 would be
  // refused.
  const std::time_t skew = sent > now ? sent - now : now - sent;
  return skew <= kAllowedClockSkewSeconds;
}

bool SameText(std::string_view a, std::string_view b) {
  // The sizes are compared first, because CRYPTO_memcmp needs equal lengths; its running time does
  // not depend on where the bytes differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::int64_t> AccountNumber(std::string_view text) {
  std::int64_t number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Trailing text such as "12a" and zero are refused. A negative number such as "-5" parses but
  // fails the positive check, and "+5" does not parse at all.
  if (ec != std::errc() || end != text.data() + text.size() || number <= 0) return std::nullopt;
  return number;
}

// The account the form names; `mismatch` when userid and username disagree.
std::optional<Account> NamedAccount(store::Database& db, const RequestForm& form, bool& mismatch) {
  const auto userid = form.Single("userid");
  const auto username = form.Single("username");
  std::optional<Account> account;
  // A present "userid" wins even when Single gives nothing for it: the account then stays empty
  // and "username" is never looked up.
  if (form.Has("userid")) {  // a repeated or malformed number names nobody
    if (auto number = userid ? AccountNumber(*userid) : std::nullopt)
      account = FindAccountById(db, *number);
    // A repeated "username" makes Single return nothing, and that compares unequal to the
    // account's name, so it also counts as a mismatch.
    if (account && form.Has("username") && account->username != username) mismatch = true;
  } else if (username) {
    account = FindAccountByName(db, *username);
  }
  return account;
}

}  // namespace

std::optional<Account> VerifySignedByAnyOf(const std::vector<Account>& accounts, std::string_view date_header,
                                           std::string_view authorization, std::string_view signed_fields,
                                           std::time_t now) {
  if (!DateWithinSkew(date_header, now)) return std::nullopt;
  std::optional<Account> signer;
  for (const Account& account : accounts) {
    const bool matches =
        SameText(web::RequestSignature(signed_fields, date_header, account.password_digest), authorization);
    // The loop does not stop at the first match, so every account's signature is computed; only
    // the first match is kept.
    if (matches && !signer) signer = account;
  }
  return signer;
}

Verification VerifySignedRequest(store::Database& db, const RequestForm& form,
                                 std::string_view date_header, std::string_view authorization,
                                 std::string_view signed_fields, std::time_t now) {
  if (!DateWithinSkew(date_header, now)) return {Verdict::BadDate, std::nullopt};
  bool mismatch = false;
  std::optional<Account> account = NamedAccount(db, form, mismatch);
  // An unknown account is checked against a digest no password has, at the same cost.
  static const std::string kNoAccountDigest(32, 'x');
  const std::string expected = web::RequestSignature(
      signed_fields, date_header, account ? account->password_digest : kNoAccountDigest);
  // The comparison happens before the verdict is chosen, so known and unknown accounts take the
  // same work.
  const bool signature_matches = SameText(expected, authorization);
  if (!account) return {Verdict::UnknownAccount, std::nullopt};
  if (!signature_matches) return {Verdict::BadSignature, std::nullopt};
  // A mismatch is only reported once the signature has matched the userid's account.
  if (mismatch) return {Verdict::AccountMismatch, std::nullopt};
  return {Verdict::Accepted, std::move(account)};
}

}  // namespace vh::service
