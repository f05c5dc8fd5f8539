#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database.h"

namespace vh::service {

// The name the client recognises as the default backup folder.
inline constexpr std::string_view kDefaultFolderName = "My Vanehold";

// The id of the account's default folder; nothing when it has none.
std::optional<std::string> DefaultFolderOf(store::Database& db, std::int64_t account_id);
// Folder ids are unique across all accounts.
bool FolderIdTaken(store::Database& db, std::string_view folder_id);

// The caller holds the transaction; false when the row could not be written.
bool CreateFolder(store::Database& db, std::string_view folder_id, std::int64_t account_id,
                  std::string_view folder_name, bool is_default);
// Binds the folder on the computer at `local_path`; an existing binding is left as it is.
bool BindFolder(store::Database& db, std::string_view folder_id, std::int64_t computer_id,
                std::string_view local_path);

}  // namespace vh::service
