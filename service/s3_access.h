#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"

namespace vh::service {

// Who may touch what in the object store. The shared bucket holds every account's contents, each
// object named "<account number>_<content MD5>"; any other bucket belongs to the account that
// made it, alone.

inline constexpr std::string_view kSharedBucket = "vadire";

enum class ObjectAccess {
  Read,   // GET, HEAD, the source of a copy
  Write,  // PUT, DELETE, the destination of a copy
};

// "<account>_": the start of every key of `account` in the shared bucket.
std::string SharedKeyPrefix(std::int64_t account);

// Whether `reader` may read the object `key` of the shared bucket: its own ("<reader>_..."), or
// another account's content "<owner>_<content MD5>" exactly when that content is a version of a
// live file in a folder (or below it) that the owner shares with the reader. Nothing else of
// the owner's: not a content of a folder it does not share, nor one the reader was removed from.
bool MayReadSharedObject(store::Database& db, std::int64_t reader, std::string_view key);

// `owner` is the bucket's owner, nothing for the shared bucket.
bool MayAccessObject(store::Database& db, std::optional<std::int64_t> owner, std::int64_t account,
                     std::string_view key, ObjectAccess access);

// The account whose quota an object counts against: a bucket's owner, or in the shared bucket the
// account its key is named after ("<account>_..."); nothing for a key named after no account.
std::optional<std::int64_t> AccountCharged(std::optional<std::int64_t> owner, std::string_view key);

// Listing, deleting: the owner of a bucket; everyone for the shared bucket (a listing there
// shows the caller's own objects, see VisibleListPrefix, and it is never deleted).
bool MayUseBucket(std::optional<std::int64_t> owner, std::int64_t account);

// The prefix a listing asked for `requested` really covers: in the shared bucket it is narrowed
// to the caller's own keys; nothing when the two cannot both hold (the listing is empty).
std::optional<std::string> VisibleListPrefix(std::optional<std::int64_t> owner,
                                             std::int64_t account, std::string_view requested);

}  // namespace vh::service
