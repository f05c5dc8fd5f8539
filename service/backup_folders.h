#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace vh::service {

// The name the client recognises as the default backup folder.
inline constexpr std::string_view kDefaultFolderName = "My Vanehold";

// The id of the account's default folder; nothing when it has none.
std::optional<std::string> DefaultFolderOf(store::Database& db, std::int64_t account_id);

// The caller holds the transaction; false when the row could not be written.
bool CreateFolder(store::Database& db, std::string_view folder_id, std::int64_t account_id,
                  std::string_view folder_name, bool is_default);
// Binds the folder on the computer at `local_path`; an existing binding is left as it is.
bool BindFolder(store::Database& db, std::string_view folder_id, std::int64_t computer_id,
                std::string_view local_path);

// A backup folder (a root) of an account.
struct BackupFolder {
  std::string id;
  std::string name;
  bool is_default = false;
};

// The account's backup folder of that id; nothing for a sub-folder, an unknown id or another
// account's folder.
std::optional<BackupFolder> FindBackupFolder(store::Database& db, std::int64_t account_id,
                                             std::string_view folder_id);
// Names are unique within an account, compared exactly.
bool BackupFolderNameTaken(store::Database& db, std::int64_t account_id, std::string_view name);
// Whether any computer holds the folder.
bool FolderIsBound(store::Database& db, std::string_view folder_id);

// Binds the folder on the computer at `local_path`, replacing the path (and time) of an existing
// binding: a folder whose local directory was lost is bound again elsewhere.
bool RebindFolder(store::Database& db, std::string_view folder_id, std::int64_t computer_id,
                  std::string_view local_path);
// Removes the folder's binding on the computer; true also when there was none.
bool UnbindFolder(store::Database& db, std::string_view folder_id, std::int64_t computer_id);

// Deletes the backup folder and everything inside it: every sub-folder at any depth, their
// files and all versions of those files, and the root itself. The caller holds the transaction.
// Returns the content ids those versions named that no remaining version of the account names
// (their objects may go); nothing when a row could not be deleted.
std::optional<std::vector<std::string>> RemoveBackupFolder(store::Database& db,
                                                           std::int64_t account_id,
                                                           std::string_view folder_id);

}  // namespace vh::service
