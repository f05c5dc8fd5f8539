#pragma once

#include <string>

#include "app/client_api.h"
#include "cli/command_output.h"
#include "cli/control_protocol.h"

namespace vh::cli {

struct LinkOptions {
  std::string action;  // "link" or "unlink"
  std::string path;    // a file of a backup folder, absolute
};

// Prints the public link of a file of a backup folder (made when the file has none), or takes
// the file off every link that holds it, through the client of the data folder.
int RunLinkCommand(const std::string& app_dir, LinkOptions options);

ControlRequest LinkRequestOf(const LinkOptions& options);
LinkOptions LinkOptionsOf(const ControlRequest& request);

// The command's own work through a client's API: what it prints and its exit code.
CommandOutput RunLinkAction(app::ClientApi& api, const LinkOptions& options);

}  // namespace vh::cli
