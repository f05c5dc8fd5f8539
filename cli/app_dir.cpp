/*
 * Finds or creates the data folder and derives a run-time folder from its path. ResolveAppDir
 * returns a canonical absolute path, which keeps the text hashed by InstanceRuntimeDir stable.
 */
#include "cli/app_dir.h"

#include <cstdlib>
#include <filesystem>

#include "platform/runtime_dir.h"
#include "base/digest.h"

namespace vh::cli {

namespace fs = std::filesystem;

std::string ResolveAppDir(const std::string& requested) {
  fs::path dir;
  if (!requested.empty()) {
    dir = requested;
  } else if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    dir = fs::path(data) / "vanehold";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = fs::path(home) / ".local/share/vanehold";
  } else {
    return {};
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return {};
  // Replace rather than add: group and other permission bits are cleared even on a folder that
  // already existed, and a failure here is ignored.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  std::string text = fs::weakly_canonical(fs::absolute(dir, ec), ec).string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string InstanceRuntimeDir(const std::string& app_dir) {
  const std::string runtime = platform::RuntimeDir(app_dir + "/run");
  if (runtime.empty()) return {};
  // The first 16 characters of the path's digest name the sub-folder, so data folders with
  // different paths normally get separate folders under one shared run-time folder.
  return runtime + "/" + base::MD5Hex(app_dir).substr(0, 16);
}

}  // namespace vh::cli
