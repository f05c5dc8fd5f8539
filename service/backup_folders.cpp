/*
 * Reads and writes an account's backup folders and their bindings to computers through
 * store::Database, one SQL statement per call except for removal. CreateFolder and
 * RemoveBackupFolder leave the transaction to the caller and only report whether their statements
 * succeeded. RemoveBackupFolder finds the folder's whole sub-folder tree with a recursive query
 * and first gathers the content ids its file versions name. It then deletes dependent rows before
 * the rows they hang from, and finally asks ContentsNoLongerStored which of those ids no remaining
 * version uses.
 */
#include "service/backup_folders.h"

#include "service/files.h"
#include "service/time_text.h"

namespace vh::service {

std::optional<std::string> DefaultFolderOf(store::Database& db, std::int64_t account_id) {
  // If more than one row is marked default, ORDER BY rowid picks the earliest inserted one, so the
  // answer stays the same between calls.
  auto rows = db.Query(
      "SELECT folder_id FROM folders WHERE account_id = ? AND is_default = 1 ORDER BY rowid LIMIT 1",
      {account_id});
  if (rows.Eof()) return std::nullopt;
  return rows.AsString("folder_id");
}

bool CreateFolder(store::Database& db, std::string_view folder_id, std::int64_t account_id,
                  std::string_view folder_name, bool is_default) {
  // is_default is stored as the integer 0 or 1, and created_at takes the service's current time
  // text.
  return db.Execute(
      "INSERT INTO folders (folder_id, account_id, folder_name, is_default, created_at) "
      "VALUES (?, ?, ?, ?, ?)",
      {std::string(folder_id), account_id, std::string(folder_name),
       static_cast<std::int64_t>(is_default ? 1 : 0), ServiceTimeNow()});
}

bool BindFolder(store::Database& db, std::string_view folder_id, std::int64_t computer_id,
                std::string_view local_path) {
  // In SQLite, OR IGNORE skips a row that breaks any uniqueness constraint rather than failing the
  // statement, so binding an already bound folder does not make the caller's transaction fail.
  return db.Execute(
      "INSERT OR IGNORE INTO folder_bindings (folder_id, computer_id, local_path, bound_at) "
      "VALUES (?, ?, ?, ?)",
      {std::string(folder_id), computer_id, std::string(local_path), ServiceTimeNow()});
}

namespace {

// The backup folder and every sub-folder of the account below it, as the table "tree(id)".
// Parameters: the root's id, the account.
constexpr std::string_view kAccountTreeOf =
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION "
    "SELECT s.folder_id FROM subfolders s JOIN tree ON s.parent_id = tree.id "
    "WHERE s.account_id = ?2) ";

}  // namespace

std::optional<BackupFolder> FindBackupFolder(store::Database& db, std::int64_t account_id,
                                             std::string_view folder_id) {
  // Only the folders table is searched and the account is part of the match, so a sub-folder id,
  // or a root owned by another account, finds no row.
  auto rows = db.Query(
      "SELECT folder_id, folder_name, is_default FROM folders WHERE folder_id = ? AND account_id = ?",
      {std::string(folder_id), account_id});
  if (rows.Eof()) return std::nullopt;
  return BackupFolder{rows.AsString("folder_id"), rows.AsString("folder_name"),
                      rows.AsInt("is_default") != 0};
}

bool BackupFolderNameTaken(store::Database& db, std::int64_t account_id, std::string_view name) {
  return !db.Query("SELECT 1 FROM folders WHERE account_id = ? AND folder_name = ?",
                   {account_id, std::string(name)})
              .Eof();
}

bool FolderIsBound(store::Database& db, std::string_view folder_id) {
  // There is no account or computer filter: a binding on any computer makes the folder count as
  // bound.
  return !db.Query("SELECT 1 FROM folder_bindings WHERE folder_id = ?", {std::string(folder_id)})
              .Eof();
}

bool RebindFolder(store::Database& db, std::string_view folder_id, std::int64_t computer_id,
                  std::string_view local_path) {
  // The conflict target needs a unique constraint on (folder_id, computer_id). excluded.* are the
  // values this insert would have written, so only the path and time change.
  return db.Execute(
      "INSERT INTO folder_bindings (folder_id, computer_id, local_path, bound_at) "
      "VALUES (?, ?, ?, ?) ON CONFLICT (folder_id, computer_id) "
      "DO UPDATE SET local_path = excluded.local_path, bound_at = excluded.bound_at",
      {std::string(folder_id), computer_id, std::string(local_path), ServiceTimeNow()});
}

bool UnbindFolder(store::Database& db, std::string_view folder_id, std::int64_t computer_id) {
  return db.Execute("DELETE FROM folder_bindings WHERE folder_id = ? AND computer_id = ?",
                    {std::string(folder_id), computer_id});
}

std::optional<std::vector<std::string>> RemoveBackupFolder(store::Database& db,
                                                           std::int64_t account_id,
                                                           std::string_view folder_id) {
  // The recursive CTE text is put in front of each statement that uses it; ?1 binds the root id
  // and ?2 the account. For example, root R with sub-folder A (parent R) and B (parent A) gives
  // tree = {R, A, B}.
  const std::string tree(kAccountTreeOf);
  const std::string id(folder_id);
  // Content ids are collected before anything is deleted, because afterwards no version rows
  // remain to name them.
  std::vector<std::string> named;
  for (auto rows = db.Query(tree +
                                "SELECT DISTINCT v.content_id FROM file_versions v "
                                "JOIN files f ON f.file_id = v.file_id "
                                "WHERE f.account_id = ?2 AND f.folder_id IN tree",
                            {id, account_id});
       !rows.Eof(); rows.Next())
    named.push_back(rows.AsString("content_id"));

  // Versions first: they are found through their files.
  const bool deleted =
      db.Execute(tree +
                     "DELETE FROM file_versions WHERE file_id IN (SELECT file_id FROM files "
                     "WHERE account_id = ?2 AND folder_id IN tree)",
                 {id, account_id}) &&
      db.Execute(tree + "DELETE FROM files WHERE account_id = ?2 AND folder_id IN tree",
                 {id, account_id}) &&
      // Shares of folders that go end with them; their addresses stay used.
      db.Execute(tree + "DELETE FROM share_members WHERE share_id IN (SELECT share_id FROM shares "
                 "WHERE account_id = ?2 AND folder_id IN tree)",
                 {id, account_id}) &&
      db.Execute(tree + "DELETE FROM shares WHERE account_id = ?2 AND folder_id IN tree", {id, account_id}) &&
      db.Execute(tree + "DELETE FROM subfolders WHERE account_id = ?2 AND folder_id IN tree",
                 {id, account_id}) &&
      db.Execute("DELETE FROM folder_bindings WHERE folder_id = ?", {id}) &&
      db.Execute("DELETE FROM folders WHERE folder_id = ? AND account_id = ?", {id, account_id});
  // The && chain stops at the first failed statement, so later deletes are not run; undoing the
  // earlier ones is up to the caller's transaction.
  if (!deleted) return std::nullopt;

  return ContentsNoLongerStored(db, account_id, named);
}

}  // namespace vh::service
