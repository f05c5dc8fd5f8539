#include "service/backup_folders.h"

#include "service/time_text.h"

namespace vh::service {

std::optional<std::string> DefaultFolderOf(store::Database& db, std::int64_t account_id) {
  auto rows = db.Query(
      "SELECT folder_id FROM folders WHERE account_id = ? AND is_default = 1 ORDER BY rowid LIMIT 1",
      {account_id});
  if (rows.Eof()) return std::nullopt;
  return rows.AsString("folder_id");
}

bool FolderIdTaken(store::Database& db, std::string_view folder_id) {
  return db.Query("SELECT 1 FROM folders WHERE folder_id = ?", {std::string(folder_id)}).Count() > 0;
}

bool CreateFolder(store::Database& db, std::string_view folder_id, std::int64_t account_id,
                  std::string_view folder_name, bool is_default) {
  return db.Execute(
      "INSERT INTO folders (folder_id, account_id, folder_name, is_default, created_at) "
      "VALUES (?, ?, ?, ?, ?)",
      {std::string(folder_id), account_id, std::string(folder_name),
       static_cast<std::int64_t>(is_default ? 1 : 0), ServiceTimeNow()});
}

bool BindFolder(store::Database& db, std::string_view folder_id, std::int64_t computer_id,
                std::string_view local_path) {
  return db.Execute(
      "INSERT OR IGNORE INTO folder_bindings (folder_id, computer_id, local_path, bound_at) "
      "VALUES (?, ?, ?, ?)",
      {std::string(folder_id), computer_id, std::string(local_path), ServiceTimeNow()});
}

}  // namespace vh::service
