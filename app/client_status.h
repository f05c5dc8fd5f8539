#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/client_events.h"
#include "app/folder_registry.h"
#include "store/config.h"

namespace vh::app {

// Work queued or under way, by kind.
struct PendingWork {
  int uploads = 0;              // queued and running
  int uploads_running = 0;
  int downloads = 0;            // queued and running
  int downloads_running = 0;
  int folder_creations = 0;
  int folder_renames = 0;
  int folder_deletions = 0;
  int file_renames = 0;
  int file_deletions = 0;
  int comparisons = 0;          // both-sides checks and simple synchronisations
  int changes_from_elsewhere = 0;  // reported files and folders waiting to be applied
  int running = 0;              // tasks that workers carry out now, of every kind
};

// The account's storage as the service last told it, and what the indexed files hold.
struct SpaceFigures {
  std::string quota_gib = "0";   // as sent; 0 or unreadable: no quota known, above 9998: unlimited
  std::int64_t used_bytes = 0;   // everything stored, older versions and deleted files included
  std::int64_t active_bytes = 0; // the current contents of the indexed files
  std::string registration_time; // service time, as sent
};

// A look at the client as it is now.
struct ClientStatus {
  Phase phase = Phase::kStarting;
  bool connected = true;
  bool paused = false;
  std::string account_name;
  std::string computer_name;  // this computer's name within the account
  PendingWork pending;
  std::vector<BackupFolder> folders;
  SpaceFigures space;
};

// What the user may set: the options page's values.
using ClientOptions = store::OptionSettings;

}  // namespace vh::app
