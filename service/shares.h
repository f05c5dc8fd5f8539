#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/accounts.h"
#include "store/database.h"

namespace vh::service {

// A folder an account shares with the accounts it invites (table `shares`).
struct Share {
  std::int64_t id = 0;
  std::int64_t owner = 0;
  std::string folder_id;
  std::string token;
  std::string display_name;
  std::string remark;
  std::int64_t status = 0;
  std::string created_at;
};

// A share's address as the client makes it: 32 lower-case hexadecimal digits (older clients:
// 16). Anything else is refused, so an address is always a plain path segment.
bool IsShareToken(std::string_view text);

std::optional<Share> FindShare(store::Database& db, std::int64_t share_id);
std::optional<Share> FindShareByToken(store::Database& db, std::string_view token);
// The share of that id when `owner` owns it; nothing for another account's or none.
std::optional<Share> FindOwnShare(store::Database& db, std::int64_t owner, std::int64_t share_id);

// The writers expect the caller to hold the transaction; false when a row was not written.

// A new share of the owner's folder. Nothing when the folder is shared already or the address
// was ever used (also by a share deleted since).
std::optional<std::int64_t> CreateShare(store::Database& db, const Share& share);
// The share and its members; its address stays used.
bool DeleteShare(store::Database& db, std::int64_t share_id);
// Adds or renews the member row of the contact (0: the owner's own row); its id.
std::optional<std::int64_t> AddShareMember(store::Database& db, std::int64_t share_id,
                                           std::int64_t contact_id, const std::string& email,
                                           const std::string& now);
// Both true also when there was no such member.
bool RemoveShareMember(store::Database& db, std::int64_t share_id, std::int64_t contact_id);
// The member rows whose e-mail is the account's name: the account leaves the share.
bool RemoveMemberAccount(store::Database& db, std::int64_t share_id, const Account& member);

// Whether the account is a member of the share: a member row's e-mail is its name, without
// regard to case (account names are unique that way). The owner's own row makes no one else a
// member.
bool IsShareMember(store::Database& db, std::int64_t share_id, const Account& account);

// The folder and the folders above it up to its backup folder, nearest first; empty when the
// folder is not the owner's or it or a folder above it is deleted.
std::vector<std::string> LiveFolderChain(store::Database& db, std::int64_t owner, std::string_view folder_id);
// The shares of the owner whose folder is `folder_id` or a folder above it (live).
std::vector<Share> SharesCovering(store::Database& db, std::int64_t owner, std::string_view folder_id);
// The accounts that may read the folder of the owner: the owner first, then every member of a
// share covering it (each once). Just the owner when the folder is not shared.
std::vector<Account> ReadersOfFolder(store::Database& db, std::int64_t owner, std::string_view folder_id);
// Whether `folder_id` is the share's folder or a live folder below it.
bool IsInShare(store::Database& db, const Share& share, std::string_view folder_id);

// Whether the owner's content `content_id` is a version of a live file in a live folder at or
// below a share of the owner that `reader` is a member of.
bool IsSharedContent(store::Database& db, std::int64_t owner, std::string_view content_id,
                     std::int64_t reader);

}  // namespace vh::service
