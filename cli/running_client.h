#pragma once

#include <optional>
#include <string>

#include "cli/command_output.h"
#include "cli/control_protocol.h"

namespace vh::cli {

// The answer of the client that runs on the data folder; nothing when no client listens there.
std::optional<CommandOutput> AskRunningClient(const std::string& app_dir, const ControlRequest& request);

// Sends the client that runs on the data folder a command of the file manager's extension;
// false when no client listens there.
bool SendToRunningClient(const std::string& app_dir, const std::string& payload);

// What the command line says when a command needs a running client and none runs.
int NoClientRuns(const std::string& app_dir);

}  // namespace vh::cli
