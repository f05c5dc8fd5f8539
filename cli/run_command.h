#pragma once

#include <string>

namespace vh::cli {

// Exit codes of the command line.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,
  kExitNoAccount = 2,
  kExitAlreadyRunning = 3,
  kExitNoDisplay = 4,
  kExitUnlinked = 5,  // app::kRunEndedUnlinked
};

// Writes `text` as one line to standard error; returns `code`.
int PrintFailure(const std::string& text, int code = kExitFailure);

// Runs the controller without a display until SIGTERM or SIGINT (or the exit message).
// With `until_idle`, it ends (exit 0) once the first synchronisation has completed and the engine
// has been idle for a few seconds: a one-shot backup.
int RunHeadless(const std::string& app_dir, bool until_idle = false);

}  // namespace vh::cli
