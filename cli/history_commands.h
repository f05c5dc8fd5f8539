#pragma once

#include <string>

#include "app/client_api.h"
#include "cli/command_output.h"
#include "cli/control_protocol.h"

namespace vh::cli {

struct HistoryOptions {
  // "versions", "restore", "recycle-list", "recycle-restore", "recycle-purge", "recycle-empty"
  // or "events"
  std::string action;
  std::string path;         // versions, restore, recycle-*: an absolute path; recycle-list: a folder or empty
  std::int64_t version = 0;  // restore: the version to bring back; 0: the one before the current
  std::string to;           // restore, recycle-restore: an absolute folder, or empty for in place
  bool yes = false;         // recycle-purge, recycle-empty: answers the question
  std::string kind = "all";  // events
  std::string before;       // events: "yyyy-mm-dd", or empty
  int limit = 0;            // events: 0 for all
};

// Lists a file's versions, the recycle bin or the events, restores a version or a deleted file,
// or purges the recycle bin, on the client of the data folder (the running one, or one of the
// command's own that then runs until its restore is done).
int RunHistoryCommand(const std::string& app_dir, HistoryOptions options);

ControlRequest HistoryRequestOf(const HistoryOptions& options);
HistoryOptions HistoryOptionsOf(const ControlRequest& request);

// The history command's own work through a client's API: what it prints and its exit code.
CommandOutput RunHistoryAction(app::ClientApi& api, const HistoryOptions& options);

}  // namespace vh::cli
