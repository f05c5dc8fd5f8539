/*
 * Copies the greeting document from the program folder into a given folder, and deletes the
 * program folder's copy. Every filesystem error is caught in a discarded error code, so neither
 * call reports a failure.
 */
#include "app/getting_started.h"

#include <filesystem>

namespace vh::app {

namespace fs = std::filesystem;

void PlaceGettingStarted(const std::string& program_folder, const std::string& vanehold_folder) {
  std::error_code ignored;
  const fs::path target = fs::path(vanehold_folder) / kGettingStartedName;
  // symlink_status does not follow links, so even a dangling link at the target counts as present
  // and blocks the copy; copy_options::none would also refuse to overwrite an existing file.
  if (fs::exists(fs::symlink_status(target, ignored))) return;
  fs::copy_file(fs::path(program_folder) / kGettingStartedName, target, fs::copy_options::none, ignored);
}

void RemoveShippedGettingStarted(const std::string& program_folder) {
  std::error_code ignored;
  fs::remove(fs::path(program_folder) / kGettingStartedName, ignored);
}

}  // namespace vh::app
