/*
 * Finds the home folder, the XDG base and user folders and the running program's path, and returns
 * an empty string whenever a location cannot be established. HomeFolder is the root of these
 * lookups: XdgBase falls back to paths under it. UserDirOr reads XdgConfigHome()/user-dirs.dirs
 * through ReadUserDir, then falls back to a named folder under home. Nothing is cached, so each
 * call reads the environment and files again.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vh::platform {
namespace {

std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // An unset or empty variable also gives the empty string, so callers use their defaults.
  if (value == nullptr || value[0] != '/') return {};  // relative values are invalid: ignored
  return value;
}

std::string XdgBase(const char* variable, const char* default_under_home) {
  std::string value = AbsoluteEnv(variable);
  if (!value.empty()) return value;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + default_under_home;
}

// The value between the double quotes, with the shell's backslash escapes undone.
std::string UnquoteValue(std::string_view raw) {
  // The quote must follow '=' directly, and any text after the closing quote is ignored.
  if (raw.size() < 2 || raw.front() != '"') return {};
  std::string value;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    if (raw[i] == '"') return value;
    // A backslash makes the next character literal, so an escaped quote is kept in the value
    // instead of ending it.
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    value += raw[i];
  }
  return {};  // no closing quote
}

std::string UserDirOr(std::string_view key, const char* fallback_name) {
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  const std::string config = XdgConfigHome();
  std::string dir = ReadUserDir(config + "/user-dirs.dirs", key, home);
  return dir.empty() ? home + "/" + fallback_name : dir;
}

}  // namespace

std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may report no size (-1), and then a fixed fallback size is used.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

std::string XdgDataHome() { return XdgBase("XDG_DATA_HOME", "/.local/share"); }

std::string XdgConfigHome() { return XdgBase("XDG_CONFIG_HOME", "/.config"); }

std::string ReadUserDir(const std::string& dirs_file, std::string_view key,
                        const std::string& home) {
  std::ifstream in(dirs_file);
  std::string line;
  std::string result;
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t equals = line.find('=', start);
    // The key must sit directly before '=', with no blanks between them.
    if (equals == std::string::npos ||
        std::string_view(line).substr(start, equals - start) != key) {
      continue;
    }
    const std::string value = UnquoteValue(std::string_view(line).substr(equals + 1));
    if (value == "$HOME" || value.starts_with("$HOME/")) {
      // substr(5) drops "$HOME", so "$HOME/Music" becomes home + "/Music".
      result = home + value.substr(5);
    } else if (value.starts_with("/")) {
      result = value;
    } else {
      // An unquoted or relative value clears any earlier match for the key.
      result.clear();
    }
    // A later line for the same key wins, as when the file is sourced by a shell.
  }
  while (result.size() > 1 && result.ends_with('/')) result.pop_back();
  // The loop above has removed trailing slashes, except a lone "/", which stays as the root.
  return result;
}

std::string GetDesktopFolder() { return UserDirOr("XDG_DESKTOP_DIR", "Desktop"); }

std::string GetDocumentsFolder() { return UserDirOr("XDG_DOCUMENTS_DIR", "Documents"); }

std::string GetFavoritesFolder() { return UserDirOr("XDG_PICTURES_DIR", "Pictures"); }

std::string GetProgramPath() {
  std::error_code error;
  // The error_code form of read_symlink reports failure instead of throwing.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.string();
}

std::string GetAppFolder() {
  const std::string program = GetProgramPath();
  return program.empty() ? std::string() : std::filesystem::path(program).parent_path().string();
}

}  // namespace vh::platform
