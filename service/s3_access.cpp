/*
 * Decides who may reach objects, using the bucket's owner and the object key. A bucket with an
 * owner admits only that account. The shared bucket is split by the key prefix "<account>_", and
 * reading another account's key there goes through a share lookup in the database. AccountCharged
 * reads the account number back from a key, and VisibleListPrefix narrows listings to the caller's
 * own prefix.
 */
#include "service/s3_access.h"

#include <charconv>

#include "service/shares.h"
#include "service/signed_form.h"

namespace vh::service {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string SharedKeyPrefix(std::int64_t account) { return std::to_string(account) + "_"; }

bool MayReadSharedObject(store::Database& db, std::int64_t reader, std::string_view key) {
  // The caller's own prefix is checked first, which needs no database query.
  if (StartsWith(key, SharedKeyPrefix(reader))) return true;
  const std::optional<std::int64_t> owner = AccountCharged(std::nullopt, key);
  if (!owner) return false;
  // What follows "<owner>_" is the content: key "12_abc" gives owner 12 and content "abc".
  const std::string_view content = key.substr(SharedKeyPrefix(*owner).size());
  return IsContentId(content) && IsSharedContent(db, *owner, content, reader);
}

bool MayAccessObject(store::Database& db, std::optional<std::int64_t> owner, std::int64_t account,
                     std::string_view key, ObjectAccess access) {
  if (owner) return *owner == account;
  if (access == ObjectAccess::Read) return MayReadSharedObject(db, account, key);
  return StartsWith(key, SharedKeyPrefix(account));
}

std::optional<std::int64_t> AccountCharged(std::optional<std::int64_t> owner, std::string_view key) {
  if (owner) return owner;
  std::int64_t account = 0;
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), account);
  // from_chars stops at the first non-digit, and the prefix check then demands "_" right after the
  // number. So "012_x" parses as 12 but fails against "12_", and "12x" is refused.
  if (ec != std::errc() || account <= 0 || !StartsWith(key, SharedKeyPrefix(account)))
    return std::nullopt;
  return account;
}

bool MayUseBucket(std::optional<std::int64_t> owner, std::int64_t account) {
  return !owner || *owner == account;
}

std::optional<std::string> VisibleListPrefix(std::optional<std::int64_t> owner,
                                             std::int64_t account, std::string_view requested) {
  if (owner) return std::string(requested);
  const std::string own = SharedKeyPrefix(account);
  if (StartsWith(requested, own)) return std::string(requested);
  // A request shorter than the caller's prefix is widened to it. With account 12, "1" becomes
  // "12_", while "13" matches neither test and gives nothing.
  if (StartsWith(own, requested)) return own;
  return std::nullopt;
}

}  // namespace vh::service
