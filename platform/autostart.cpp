/*
 * Switches autostart at log-in on and off through an XDG desktop entry in the user's config
 * folder. SetAutostart writes EntryText's text to a temporary file named with the process id and
 * renames it over the entry, or removes the entry. IsAutostartEnabled reads the entry back. It
 * treats the entry as off only when its [Desktop Entry] group sets Hidden=true or
 * X-GNOME-Autostart-enabled=false. The program path reaches the Exec line through
 * QuoteExecArgument, which applies Exec quoting first and string-value escaping second.
 */
#include "platform/autostart.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/user_folders.h"
#include "base/error_log.h"

namespace vh::platform {
namespace {

// Escapes of a desktop entry's string values; applied after the Exec quoting.
std::string EscapeStringValue(std::string_view text) {
  // Backslashes are doubled again here, so a path a\b becomes a\\b after Exec quoting and a\\\\b
  // in the file. Newlines and tabs become escapes, keeping the value on one line.
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The entry sets X-GNOME-Autostart-enabled=true, which IsAutostartEnabled reads as on.
std::string EntryText(const std::string& program_path) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vanehold\n"
         "Comment=Backup and synchronisation of your folders\n"
         "Exec=" +
         QuoteExecArgument(program_path) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string Trimmed(const std::string& line) {
  // Trimming "\r" lets entries with CRLF line ends compare equal; an all-blank line gives an empty
  // string.
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

}  // namespace

std::string AutostartEntryPath() {
  const std::string config = XdgConfigHome();
  return config.empty() ? std::string() : config + "/autostart/vanehold.desktop";
}

std::string QuoteExecArgument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    // E.g. /opt/a$b 100% becomes "/opt/a\$b 100%%" here, and the string escaping then turns \$
    // into \\$.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';  // a lone "%" would start a field code
    quoted += c;
  }
  quoted += '"';
  return EscapeStringValue(quoted);
}

bool SetAutostart(bool enabled, const std::string& program_path) {
  namespace fs = std::filesystem;
  const std::string entry = AutostartEntryPath();
  if (entry.empty()) return base::WriteErrorLog("SetAutostart", "no home folder");
  std::error_code error;
  if (!enabled) {
    // For fs::remove, a missing entry is not an error, so disabling twice succeeds.
    fs::remove(entry, error);
    return error ? base::WriteErrorLog("SetAutostart", entry + ": " + error.message()) : true;
  }
  // A folder that cannot be made shows up later as the temporary file failing to write.
  fs::create_directories(fs::path(entry).parent_path(), error);
  // Written beside the entry and renamed over it, so a session never reads half an entry.
  const std::string temporary = entry + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << EntryText(program_path);
    out.close();
    // The stream is checked after close(), so a failed flush also counts as a write failure.
    if (!out) {
      fs::remove(temporary, error);
      return base::WriteErrorLog("SetAutostart", temporary + ": cannot write");
    }
  }
  // On success, rename clears error. On failure, the temporary file is removed so no stray copy is
  // left beside the entry.
  fs::rename(temporary, entry, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return base::WriteErrorLog("SetAutostart", entry + ": " + error.message());
  }
  return true;
}

bool IsAutostartEnabled() {
  const std::string entry = AutostartEntryPath();
  if (entry.empty()) return false;
  std::ifstream in(entry);
  if (!in) return false;
  // Keys count only inside the [Desktop Entry] group; any other group header stops reading keys
  // until that group starts again.
  bool in_main_group = false;
  std::string line;
  while (std::getline(in, line)) {
    const std::string text = Trimmed(line);
    if (text.starts_with("[")) {
      in_main_group = text == "[Desktop Entry]";
      continue;
    }
    const std::size_t equals = text.find('=');
    if (!in_main_group || equals == std::string::npos) continue;
    const std::string key = Trimmed(text.substr(0, equals));
    const std::string value = Trimmed(text.substr(equals + 1));
    if ((key == "Hidden" && value == "true") ||
        (key == "X-GNOME-Autostart-enabled" && value == "false")) {
      return false;
    }
  }
  // A readable entry that sets neither key counts as enabled, even an empty file.
  return true;
}

}  // namespace vh::platform
