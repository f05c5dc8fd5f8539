#pragma once

#include <string>

#include "app/client_api.h"
#include "cli/command_output.h"
#include "cli/control_protocol.h"

namespace vh::cli {

struct FolderOptions {
  std::string action;  // "list", "add", "bind", "accept", "unbind" or "remove"
  std::string name;    // bind, accept, unbind, remove: the backup folder's name in the account
  std::string path;    // add, bind: the local folder
  bool yes = false;    // answers the operation's question
  bool no_sync = false;  // add, bind, accept: leave the first synchronisation to the next run
};

// The account's backup folders on this computer: lists them or changes the set. When a client
// runs on the data folder, it does the work, and an added, bound or accepted folder syncs there
// at once. Otherwise the command signs in and reads the account's folders from the service
// first, and an added, bound or accepted folder is then synchronised until idle unless
// `no_sync`. A binding the service lists for this computer that this computer did not make
// waits, listed as such, until it is accepted.
int RunFolderCommand(const std::string& app_dir, FolderOptions options);

// The folder command as a request to the running client, and back.
ControlRequest FolderRequestOf(const FolderOptions& options);
FolderOptions FolderOptionsOf(const ControlRequest& request);

// The folder command's own work, given through a client's API: what it prints and its exit code.
// `options.path` is already the absolute local folder.
CommandOutput RunFolderAction(app::ClientApi& api, const FolderOptions& options);

}  // namespace vh::cli
