#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace vh::service {

// A folder of an account: a backup folder (root) or a folder somewhere inside one.
struct FolderNode {
  std::string id;
  std::string parent_id;  // empty for a root
  std::string name;
  bool deleted = false;   // a root is never deleted here (the backup-folder endpoints remove it)

  bool IsRoot() const { return parent_id.empty(); }
};

// The account's folder of that id; nothing when there is none or it is another account's.
std::optional<FolderNode> FindAccountFolder(store::Database& db, std::int64_t account_id,
                                            std::string_view folder_id);
// Ids are unique across roots and sub-folders of all accounts.
bool AnyFolderHasId(store::Database& db, std::string_view folder_id);
// The id of the live sub-folder of that name inside `parent_id`, if there is one.
std::optional<std::string> FindLiveSubFolder(store::Database& db, std::string_view parent_id,
                                             std::string_view name);

// The writers below expect the caller to hold the transaction; false when a row was not written.

// The computer of a change the service made itself; computer numbers start at 1.
inline constexpr std::int64_t kNoComputer = 0;

// A new live sub-folder; any deleted folder above it comes back to life with it, since it
// evidently exists where it was made, as a change of kNoComputer, under a conflict name when a
// live folder holds its name. A live file of a name a folder takes yields (MoveLiveFileAside).
bool CreateSubFolder(store::Database& db, std::int64_t account_id, const FolderNode& folder,
                     std::int64_t computer_id, const std::string& now);
// Gives the folder its name; a sub-folder is also made live again ('A'). A live file of the
// name yields, as to a new folder.
bool RenameFolder(store::Database& db, const FolderNode& folder, std::string_view name,
                  std::int64_t computer_id, const std::string& now);
// Marks every sub-folder below `folder` (and the folder itself unless it is a root) and every
// file in them deleted; what was already deleted keeps its time. Versions are not touched.
// With `seen` (a service time): a file another computer changed after it was unknown to
// the deleting computer, so it stays, with the folders above it up to `folder`; such files get
// the time `now`, so that the deleting computer hears of them again, and the ids of the folders
// that stay go to `kept`.
bool MarkFolderTreeDeleted(store::Database& db, const FolderNode& folder, std::int64_t computer_id,
                           const std::string& now, const std::optional<std::string>& seen = std::nullopt,
                           std::vector<std::string>* kept = nullptr);

}  // namespace vh::service
