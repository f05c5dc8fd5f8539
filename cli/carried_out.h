#pragma once

#include <functional>
#include <string>

#include "app/client_api.h"
#include "cli/command_output.h"
#include "cli/control_protocol.h"

namespace vh::cli {

using ClientAction = std::function<CommandOutput(app::ClientApi&)>;

// A command carried out by the client of the data folder: the one that runs there (asked with
// `request` over its command socket), or else a session of the command's own, signed in with the
// stored account and with the account's index read, which runs `action`. With
// `sync_afterwards`, that session then runs until idle when the action succeeded, so the work it
// queued (a folder's first synchronisation, a restore) is done when the command ends.
int CarryOut(const std::string& app_dir, const ControlRequest& request, bool answer_yes,
             const ClientAction& action, bool sync_afterwards);

}  // namespace vh::cli
