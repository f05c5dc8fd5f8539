#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/client_api.h"
#include "app/folder_registry.h"

namespace vh::presentation {

// The picture of a backup folder: whether it is the default folder, and whether it is here.
enum class FolderPicture { kHere = 0, kNotHere = 1, kDefaultHere = 2, kDefaultNotHere = 3 };

// One backup folder as the folders page draws it.
struct FolderRow {
  app::BackupFolder folder;
  FolderPicture picture = FolderPicture::kNotHere;
  std::string shown_path;   // the local path, cut to its first 75 characters and "..."
  std::string description;  // where the folder is synchronised, or that it will be copied here
  bool can_stop = false;    // the stop-backing-up cross: here and not the default folder
};

// The account's folders in the order given.
std::vector<FolderRow> FolderRows(const std::vector<app::BackupFolder>& folders);

// "3 Vanehold folders": the header of the folders.
std::string FolderHeaderText(std::size_t count);
// The longest path a row shows whole, in characters; a longer one is cut and "..." follows.
inline constexpr std::size_t kShownPathLength = 75;
std::string ShownPath(const std::string& path);
// "2 Files,1 Folders".
std::string FilesCountText(const app::FolderCount& count);
// "512 Byte", "2.44 KB", "3.5 MB" (megabytes the largest unit).
std::string TotalSizeText(const app::FolderCount& count);

}  // namespace vh::presentation
