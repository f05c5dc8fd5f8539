#pragma once

#include <string>
#include <vector>

#include "app/client_api.h"
#include "cli/command_output.h"
#include "cli/control_protocol.h"

namespace vh::cli {

struct ShareOptions {
  // "folder", "list", "remove", "unshare", "leave", "browse" or "fetch"
  std::string action;
  std::string path;     // folder, remove, unshare: an absolute folder of a backup folder
  std::vector<std::string> emails;  // folder: whom to invite; remove: the member (one)
  std::string message;  // folder: the invitations' personal message
  // leave, browse: a joined folder's name, browse: optionally followed by "/" and a folder path
  // inside it; fetch: a joined folder's name, "/" and a file's path inside it.
  std::string name;
  std::string to;       // fetch: an absolute folder to write the file into
  bool yes = false;     // remove, unshare, leave: answers the question
};

// Shares folders, lists, browses and fetches shared folders, and takes members off, on the
// client of the data folder (the running one, or one of the command's own; a fetch then runs
// until its download is done).
int RunShareCommand(const std::string& app_dir, ShareOptions options);

ControlRequest ShareRequestOf(const ShareOptions& options);
ShareOptions ShareOptionsOf(const ControlRequest& request);

// The share command's own work through a client's API: what it prints and its exit code.
CommandOutput RunShareAction(app::ClientApi& api, const ShareOptions& options);

}  // namespace vh::cli
