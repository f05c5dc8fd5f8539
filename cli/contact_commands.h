#pragma once

#include <string>

#include "app/client_api.h"
#include "cli/command_output.h"
#include "cli/control_protocol.h"

namespace vh::cli {

struct ContactOptions {
  // "contacts-list", "contacts-add", "contacts-remove", "groups-list", "groups-add",
  // "groups-rename" or "groups-remove"
  std::string action;
  std::string email;     // contacts-add, contacts-remove
  std::string name;      // contacts-add: the contact's name (default: the address before "@");
                         // groups-add, groups-rename, groups-remove: the group's name
  std::string group;     // contacts-add: the group's name, or empty for none
  std::string new_name;  // groups-rename
  bool yes = false;      // contacts-remove, groups-remove: answers the question
};

// Lists or changes the account's contacts and groups through the client of the data folder (the
// running one, or a session of the command's own that reads the account's index first).
int RunContactCommand(const std::string& app_dir, const ContactOptions& options);

ControlRequest ContactRequestOf(const ContactOptions& options);
ContactOptions ContactOptionsOf(const ControlRequest& request);

// The command's own work through a client's API: what it prints and its exit code.
CommandOutput RunContactAction(app::ClientApi& api, const ContactOptions& options);

}  // namespace vh::cli
