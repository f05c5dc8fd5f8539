#pragma once

#include "app/client_api.h"
#include "cli/command_output.h"

namespace vh::cli {

// What `vanehold status` prints: the phase, the connection, the work pending by kind and the
// folders bound here.
CommandOutput StatusReport(app::ClientApi& api);
// Pauses or resumes the client and says what came of it.
CommandOutput PauseReport(app::ClientApi& api, bool pause);

}  // namespace vh::cli
