#include "service/folder_tree.h"

#include "service/files.h"

namespace vh::service {
namespace {

// The folder and every sub-folder below it, as a recursive table "tree(id)".
constexpr std::string_view kTreeOf =
    "WITH RECURSIVE tree(id) AS (SELECT ? UNION "
    "SELECT s.folder_id FROM subfolders s JOIN tree ON s.parent_id = tree.id) ";

std::string ComputerName(store::Database& db, std::int64_t computer_id) {
  return db.QueryText("SELECT computer_name FROM computers WHERE computer_id = ?", {computer_id});
}

// The deleted folders above a new folder, up to the first live one, come back under their last
// names, which the new folder's maker may not have heard of (renamed, then deleted, elsewhere):
// the change is no computer's, so every computer hears of it, the maker too. A name a live
// folder took meanwhile makes the one that comes back a conflict copy, as for a file; a live
// file of the name yields to it.
bool ReviveFoldersAbove(store::Database& db, const std::string& parent_id, std::int64_t maker,
                        const std::string& now) {
  const std::string maker_name = ComputerName(db, maker);
  for (std::string id = parent_id;;) {
    auto row = db.Query("SELECT parent_id, folder_name FROM subfolders WHERE folder_id = ? AND act = 'D'", {id});
    if (row.Eof()) return true;
    const std::string above = row.AsString("parent_id");
    std::string name = row.AsString("folder_name");
    const auto taken = [&](const std::string& candidate) { return FindLiveSubFolder(db, above, candidate).has_value(); };
    if (taken(name)) name = ConflictNameWhere(maker_name, now, name, taken);
    if (!MoveLiveFileAside(db, above, name, maker_name, now)) return false;
    if (!db.Execute("UPDATE subfolders SET folder_name = ?, act = 'A', modified_at = ?, computer_id = ? "
                    "WHERE folder_id = ?",
                    {name, now, kNoComputer, id}))
      return false;
    id = above;
  }
}

}  // namespace

std::optional<FolderNode> FindAccountFolder(store::Database& db, std::int64_t account_id,
                                            std::string_view folder_id) {
  const std::string id(folder_id);
  auto root = db.Query("SELECT folder_name FROM folders WHERE folder_id = ? AND account_id = ?",
                       {id, account_id});
  if (!root.Eof()) return FolderNode{id, "", root.AsString("folder_name"), false};
  auto sub = db.Query(
      "SELECT parent_id, folder_name, act FROM subfolders WHERE folder_id = ? AND account_id = ?",
      {id, account_id});
  if (sub.Eof()) return std::nullopt;
  return FolderNode{id, sub.AsString("parent_id"), sub.AsString("folder_name"),
                    sub.AsString("act") == "D"};
}

bool AnyFolderHasId(store::Database& db, std::string_view folder_id) {
  const std::string id(folder_id);
  return !db.Query("SELECT 1 FROM folders WHERE folder_id = ? "
                   "UNION ALL SELECT 1 FROM subfolders WHERE folder_id = ?",
                   {id, id})
              .Eof();
}

std::optional<std::string> FindLiveSubFolder(store::Database& db, std::string_view parent_id,
                                             std::string_view name) {
  auto row = db.Query(
      "SELECT folder_id FROM subfolders WHERE parent_id = ? AND folder_name = ? AND act <> 'D'",
      {std::string(parent_id), std::string(name)});
  if (row.Eof()) return std::nullopt;
  return row.AsString("folder_id");
}

bool CreateSubFolder(store::Database& db, std::int64_t account_id, const FolderNode& folder,
                     std::int64_t computer_id, const std::string& now) {
  if (!MoveLiveFileAside(db, folder.parent_id, folder.name, ComputerName(db, computer_id), now)) return false;
  if (!db.Execute("INSERT INTO subfolders (folder_id, account_id, parent_id, folder_name, act, "
                  "modified_at, computer_id) VALUES (?, ?, ?, ?, 'A', ?, ?)",
                  {folder.id, account_id, folder.parent_id, folder.name, now, computer_id}))
    return false;
  return ReviveFoldersAbove(db, folder.parent_id, computer_id, now);
}

bool RenameFolder(store::Database& db, const FolderNode& folder, std::string_view name,
                  std::int64_t computer_id, const std::string& now) {
  if (folder.IsRoot())
    return db.Execute("UPDATE folders SET folder_name = ? WHERE folder_id = ?",
                      {std::string(name), folder.id});
  if (!MoveLiveFileAside(db, folder.parent_id, name, ComputerName(db, computer_id), now)) return false;
  return db.Execute(
      "UPDATE subfolders SET folder_name = ?, act = 'A', modified_at = ?, computer_id = ? "
      "WHERE folder_id = ?",
      {std::string(name), now, computer_id, folder.id});
}

bool MarkFolderTreeDeleted(store::Database& db, const FolderNode& folder, std::int64_t computer_id,
                           const std::string& now, const std::optional<std::string>& seen,
                           std::vector<std::string>* kept) {
  // Later than any stored time: without `seen` nothing stays.
  const std::string unseen_from = seen.value_or("9999");
  const std::string tree(kTreeOf);
  // The folders holding a live file of the tree, and those above them up to the folder.
  const std::string with_kept =
      tree + ", kept(id) AS (SELECT folder_id FROM files WHERE act <> 'D' AND folder_id IN tree UNION "
             "SELECT s.parent_id FROM subfolders s JOIN kept ON s.folder_id = kept.id WHERE kept.id <> ?) ";
  if (!db.Execute(tree + "UPDATE files SET act = 'D', modified_at = ?, computer_id = ? "
                         "WHERE act <> 'D' AND folder_id IN tree AND NOT (modified_at > ? AND computer_id <> ?)",
                  {folder.id, now, computer_id, unseen_from, computer_id}))
    return false;
  // A root's own row stays; the tree's rows include the root id only as a parent.
  if (!db.Execute(with_kept + "UPDATE subfolders SET act = 'D', modified_at = ?, computer_id = ? "
                              "WHERE act <> 'D' AND folder_id IN tree AND folder_id NOT IN kept",
                  {folder.id, folder.id, now, computer_id}))
    return false;
  if (kept != nullptr)
    for (auto rows = db.Query(with_kept + "SELECT folder_id FROM subfolders WHERE folder_id IN kept "
                                          "AND act <> 'D' ORDER BY rowid",
                              {folder.id, folder.id});
         !rows.Eof(); rows.Next())
      kept->push_back(rows.AsString("folder_id"));
  // The folders that stay keep their rows as they were, so that a rename made meanwhile still
  // reaches every computer.
  return db.Execute(tree + "UPDATE files SET modified_at = ? WHERE act <> 'D' AND folder_id IN tree",
                    {folder.id, now});
}

}  // namespace vh::service
