#pragma once

#include <string>

namespace vh::cli {

// Runs the client with its tray icon on the display until Exit is confirmed, or SIGTERM or
// SIGINT. Without a display it says how to run headless and exits with kExitNoDisplay.
int RunTray(const std::string& app_dir, int& argc, char** argv);

}  // namespace vh::cli
