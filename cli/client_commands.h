#pragma once

#include <string>

namespace vh::cli {

// The commands for a client running on the data folder, given through its command socket;
// each says so and fails when none runs.
int RunStatusCommand(const std::string& app_dir);
int RunPauseCommand(const std::string& app_dir, bool pause);
// Opens the running tray application's service centre on the page (empty: "VHFolder").
int RunOpenCommand(const std::string& app_dir, const std::string& page);
// Sends a command of the file manager's extension, with the path it applies to (made absolute)
// when given.
int RunSendCommand(const std::string& app_dir, const std::string& command, const std::string& path);

}  // namespace vh::cli
