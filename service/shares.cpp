/*
 * Stores folder shares and answers who may read what through them. Membership is never kept as an
 * account number: a member row holds an e-mail, and each check joins it to `accounts` by username
 * without regard to case. Checks on a single folder walk upward from it through LiveFolderChain,
 * which SharesCovering, ReadersOfFolder and IsInShare all build on. IsSharedContent instead walks
 * downward from each share in one recursive query.
 */
#include "service/shares.h"

#include <algorithm>

#include "service/folder_tree.h"

namespace vh::service {
namespace {

// Each lookup appends its WHERE clause after the trailing space. The column order matches the
// Share fields that OneShare fills.
constexpr std::string_view kShareColumns =
    "SELECT share_id, account_id, folder_id, token, display_name, remark, status, created_at FROM shares ";

// Only the first row is read, so a clause that matches several shares yields whichever one the
// database returns first.
std::optional<Share> OneShare(store::Database& db, std::string_view where, const store::Params& params) {
  auto row = db.Query(std::string(kShareColumns) + std::string(where), params);
  if (row.Eof()) return std::nullopt;
  return Share{row.AsInt("share_id"),        row.AsInt("account_id"), row.AsString("folder_id"),
               row.AsString("token"),        row.AsString("display_name"), row.AsString("remark"),
               row.AsInt("status"),          row.AsString("created_at")};
}

// The member condition of a share `s` for the account `?` (its number), used wherever a share's
// readers are decided: one of its member rows names the account. The owner's own row (contact 0)
// names the owner, so it makes no one else a member.
constexpr std::string_view kMemberOfShare =
    "EXISTS (SELECT 1 FROM share_members m JOIN accounts a ON a.username = m.email COLLATE NOCASE"
    " WHERE m.share_id = s.share_id AND a.account_id = ?)";

}  // namespace

// Exactly 16 or 32 characters, each 0-9 or a-f. For example, a 32-character address with one
// upper-case "A" is refused.
bool IsShareToken(std::string_view text) {
  return (text.size() == 32 || text.size() == 16) &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<Share> FindShare(store::Database& db, std::int64_t share_id) {
  return OneShare(db, "WHERE share_id = ?", {share_id});
}

std::optional<Share> FindShareByToken(store::Database& db, std::string_view token) {
  return OneShare(db, "WHERE token = ?", {std::string(token)});
}

std::optional<Share> FindOwnShare(store::Database& db, std::int64_t owner, std::int64_t share_id) {
  return OneShare(db, "WHERE share_id = ? AND account_id = ?", {share_id, owner});
}

std::optional<std::int64_t> CreateShare(store::Database& db, const Share& share) {
  // Tokens are checked against share_tokens, not shares. DeleteShare leaves that row in place, so
  // a deleted share's address keeps blocking reuse.
  if (!db.Query("SELECT 1 FROM share_tokens WHERE token = ?", {share.token}).Eof()) return std::nullopt;
  // Only the folder id is matched, whatever the owner, so a folder holds at most one share made
  // here.
  if (!db.Query("SELECT 1 FROM shares WHERE folder_id = ?", {share.folder_id}).Eof()) return std::nullopt;
  if (!db.Execute("INSERT INTO share_tokens (token) VALUES (?)", {share.token})) return std::nullopt;
  // A new share starts with an empty remark and status 1.
  auto row = db.Query(
      "INSERT INTO shares (account_id, folder_id, token, display_name, remark, status, created_at)"
      " VALUES (?, ?, ?, ?, '', 1, ?) RETURNING share_id",
      {share.owner, share.folder_id, share.token, share.display_name, share.created_at});
  if (row.Eof()) return std::nullopt;
  return row.AsInt("share_id");
}

bool DeleteShare(store::Database& db, std::int64_t share_id) {
  // Members are deleted before the share. The && skips the second delete when the first fails.
  return db.Execute("DELETE FROM share_members WHERE share_id = ?", {share_id}) &&
         db.Execute("DELETE FROM shares WHERE share_id = ?", {share_id});
}

std::optional<std::int64_t> AddShareMember(store::Database& db, std::int64_t share_id, std::int64_t contact_id,
                                           const std::string& email, const std::string& now) {
  // Inviting the same contact again keeps the row, its member_id and created_at, and replaces only
  // the e-mail. The same id comes back.
  auto row = db.Query(
      "INSERT INTO share_members (share_id, contact_id, email, created_at) VALUES (?, ?, ?, ?)"
      " ON CONFLICT (share_id, contact_id) DO UPDATE SET email = excluded.email RETURNING member_id",
      {share_id, contact_id, email, now});
  if (row.Eof()) return std::nullopt;
  return row.AsInt("member_id");
}

bool RemoveShareMember(store::Database& db, std::int64_t share_id, std::int64_t contact_id) {
  return db.Execute("DELETE FROM share_members WHERE share_id = ? AND contact_id = ?", {share_id, contact_id});
}

bool RemoveMemberAccount(store::Database& db, std::int64_t share_id, const Account& member) {
  // The condition contact_id <> 0 spares the owner's own row, so an owner whose name matches
  // cannot drop it this way.
  return db.Execute("DELETE FROM share_members WHERE share_id = ? AND email = ? COLLATE NOCASE AND contact_id <> 0",
                    {share_id, member.username});
}

bool IsShareMember(store::Database& db, std::int64_t share_id, const Account& account) {
  return !db.Query("SELECT 1 FROM shares s WHERE s.share_id = ? AND " + std::string(kMemberOfShare),
                   {share_id, account.id})
              .Eof();
}

std::vector<std::string> LiveFolderChain(store::Database& db, std::int64_t owner, std::string_view folder_id) {
  std::vector<std::string> chain;
  // Example: folder C under B under root A gives {C, B, A}. If B is deleted, or belongs to another
  // account, the result is empty.
  for (std::string id(folder_id);;) {
    const std::optional<FolderNode> folder = FindAccountFolder(db, owner, id);
    // A cycle cannot be made by the endpoints; the bound keeps a damaged table from looping.
    if (!folder || folder->deleted || chain.size() > 10000) return {};
    chain.push_back(id);
    // The root is pushed before returning, so it is the last entry of the chain.
    if (folder->IsRoot()) return chain;
    id = folder->parent_id;
  }
}

std::vector<Share> SharesCovering(store::Database& db, std::int64_t owner, std::string_view folder_id) {
  std::vector<Share> shares;
  for (const std::string& id : LiveFolderChain(db, owner, folder_id))
    if (auto share = OneShare(db, "WHERE folder_id = ? AND account_id = ?", {id, owner})) shares.push_back(*share);
  return shares;
}

std::vector<Account> ReadersOfFolder(store::Database& db, std::int64_t owner, std::string_view folder_id) {
  std::vector<Account> readers;
  const auto add = [&readers](std::optional<Account> account) {
    // Duplicates are found by a linear scan of account ids. This keeps the owner first and each
    // member at its first place.
    if (account && std::none_of(readers.begin(), readers.end(), [&](const Account& a) { return a.id == account->id; }))
      readers.push_back(std::move(*account));
  };
  add(FindAccountById(db, owner));
  // Without an owner account nobody reads the folder, not even the members of its shares.
  if (readers.empty()) return readers;
  for (const Share& share : SharesCovering(db, owner, folder_id)) {
    auto members = db.Query(
        "SELECT a.account_id FROM share_members m JOIN accounts a ON a.username = m.email COLLATE NOCASE"
        " WHERE m.share_id = ? ORDER BY m.member_id",
        {share.id});
    // Member rows whose e-mail names no account are dropped by the join. The owner's own row
    // resolves to the owner, who is skipped as a duplicate.
    for (; !members.Eof(); members.Next()) add(FindAccountById(db, members.AsInt("account_id")));
  }
  return readers;
}

bool IsInShare(store::Database& db, const Share& share, std::string_view folder_id) {
  const std::vector<std::string> chain = LiveFolderChain(db, share.owner, folder_id);
  return std::find(chain.begin(), chain.end(), share.folder_id) != chain.end();
}

bool IsSharedContent(store::Database& db, std::int64_t owner, std::string_view content_id, std::int64_t reader) {
  // Every live folder at or below a live share of the owner that the reader is a member of; a
  // deleted folder's tree is marked deleted throughout, so walking live folders is enough.
  return !db.Query("WITH RECURSIVE shared(id) AS ("
                   " SELECT s.folder_id FROM shares s WHERE s.account_id = ? AND " + std::string(kMemberOfShare) +
                       " AND NOT EXISTS (SELECT 1 FROM subfolders d WHERE d.folder_id = s.folder_id AND d.act = 'D')"
                       " UNION SELECT f.folder_id FROM subfolders f JOIN shared ON f.parent_id = shared.id"
                       " WHERE f.act <> 'D')"
                       " SELECT 1 FROM file_versions v JOIN files f ON f.file_id = v.file_id"
                       " WHERE f.account_id = ? AND f.act <> 'D' AND v.content_id = ?"
                       " AND f.folder_id IN (SELECT id FROM shared) LIMIT 1",
                   {owner, reader, owner, std::string(content_id)})
              .Eof();
}

}  // namespace vh::service
