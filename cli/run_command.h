#pragma once

#include <string>

namespace vh::cli {

// Exit codes of the command line.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,
  kExitNoAccount = 2,
  kExitAlreadyRunning = 3,
};

// Runs the controller without a display until SIGTERM or SIGINT (or the exit message).
int RunHeadless(const std::string& app_dir);

}  // namespace vh::cli
