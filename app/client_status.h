#pragma once

#include <string>
#include <vector>

#include "app/client_events.h"
#include "app/folder_registry.h"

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

// A look at the client as it is now.
struct ClientStatus {
  Phase phase = Phase::kStarting;
  bool connected = true;
  bool paused = false;
  std::string account_name;
  PendingWork pending;
  std::vector<BackupFolder> folders;
};

// What the user may set.
struct ClientOptions {
  bool login_automatically = true;
  bool inform = true;  // announce completed work
  std::string language = "english";
};

}  // namespace vh::app
