#pragma once

#include <string>
#include <string_view>

namespace vh::platform {

// The XDG autostart entry that starts the client at log-in:
// $XDG_CONFIG_HOME/autostart/vanehold.desktop; empty when the home folder is unknown.
std::string AutostartEntryPath();

// Writes the entry (enabled) or removes it (disabled); true when the entry is as asked.
bool SetAutostart(bool enabled, const std::string& program_path);
// True when the entry exists and is not hidden or switched off.
bool IsAutostartEnabled();

// One argument of an "Exec=" line: in double quotes with `"`, "`", "$" and "\" escaped, "%"
// doubled, then escaped once more as a string value of a desktop entry.
std::string QuoteExecArgument(std::string_view argument);

}  // namespace vh::platform
