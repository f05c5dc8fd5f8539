/*
 * Turns the account's backup folders into the rows, header and count texts of the folders page.
 * Each row is built from one folder alone. Its picture and stop permission come from is_default
 * and present, and its path is shortened by ShownPath.
 */
#include "presentation/folder_rows.h"

#include "base/text_helpers.h"

namespace vh::presentation {
namespace {

FolderPicture PictureOf(const app::BackupFolder& folder) {
  if (folder.is_default) return folder.present ? FolderPicture::kDefaultHere : FolderPicture::kDefaultNotHere;
  return folder.present ? FolderPicture::kHere : FolderPicture::kNotHere;
}

std::string DescriptionOf(const app::BackupFolder& folder) {
  const std::string named = "The \"" + folder.name + "\"";
  if (folder.present) return named + " folder will be synced to:\n" + folder.local_path;
  return named + " folder does not currerutly exist at the specified location.\n"
                 "Vanehold will copy the folder from your other computer to this location.";
}

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte begins a character.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::vector<FolderRow> FolderRows(const std::vector<app::BackupFolder>& folders) {
  std::vector<FolderRow> rows;
  rows.reserve(folders.size());
  for (const app::BackupFolder& folder : folders)
    rows.push_back({folder, PictureOf(folder), ShownPath(folder.local_path), DescriptionOf(folder),
                    folder.present && !folder.is_default});
  return rows;
}

std::string FolderHeaderText(std::size_t count) { return std::to_string(count) + " Vanehold folders"; }

std::string ShownPath(const std::string& path) {
  // Counted in characters, so a name in any script is never cut inside a character.
  std::size_t characters = 0;
  for (std::size_t at = 0; at < path.size(); ++at) {
    if (!StartsCharacter(path[at])) continue;
    // Reached at the lead byte of the 76th character, so a path of exactly 75 characters is
    // returned whole. A path of 80 ASCII characters gives its first 75 followed by "...".
    if (characters == kShownPathLength) return path.substr(0, at) + "...";
    ++characters;
  }
  return path;
}

std::string FilesCountText(const app::FolderCount& count) {
  return std::to_string(count.files) + " Files," + std::to_string(count.folders) + " Folders";
}

// The size wording is left to base::FormatSizeTextInMB.
std::string TotalSizeText(const app::FolderCount& count) { return base::FormatSizeTextInMB(count.bytes); }

}  // namespace vh::presentation
