#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vh::app {

// One version of a file, or one deleted file of the recycle bin, as the service lists it.
struct FileVersion {
  std::string object_id;  // the content's identity (its MD5), which names its stored object
  std::string folder_id;
  std::string file_name;
  std::string act;  // "A", "E", "R" or "D", as the service wrote it
  std::int64_t version = 0;
  std::int64_t size = 0;
  std::int64_t computer_id = 0;
  std::string computer_name;  // the account's name for computer_id; empty when unknown
  std::string service_time;   // as the service wrote it, in its own zone
  // The file's path here: its folder's path (live or deleted) and its name. Empty when the
  // folder is not in this computer's index.
  std::string local_path;
};

enum class HistoryResult {
  kListed,
  kNotSignedIn,
  kNotInBackupFolder,  // the path is not a file of a backup folder held here
  kFailed,             // every attempt at the request failed
};

struct HistoryListing {
  HistoryResult result = HistoryResult::kFailed;
  std::vector<FileVersion> rows;  // in the service's order: oldest first, the last is current
};

struct RestoreRequest {
  FileVersion version;  // the version to bring back; its local_path is where it was
  // Empty: over the file at version.local_path. Otherwise an existing folder, which receives the
  // file under its own name.
  std::string to_folder;
};

enum class RestoreResult {
  kQueued,             // handed to the download worker
  kAlreadyThere,       // the target holds that content already: nothing queued
  kNotSignedIn,
  kNotInBackupFolder,  // in place, but version.local_path lies in no backup folder held here
  kNoSuchFolder,       // to_folder is not an existing folder
};

struct RestoreOutcome {
  RestoreResult result = RestoreResult::kNotSignedIn;
  std::string target;  // the path the version is written to
  // The content the target holds now is not backed up (or is another file): it is moved aside
  // under a conflict name before the version lands, never overwritten.
  bool keeps_local_copy = false;
};

struct PurgeOutcome {
  bool done = false;
  std::int64_t used_bytes = 0;  // the account's bytes in use afterwards, as the service says
};

// Which events of the client's own history to list, newest first.
struct EventQuery {
  std::string before;   // "yyyy-mm-dd": events stored before this local date; empty: all
  std::string logtype;  // "folder", "file" or empty for both
  // The event word ("Add", "Rename", "Edit", "Restore", "Delete", "Download") or empty for
  // all. Compared without regard to case: the workers write some words in lower case.
  std::string act;
  int limit = 0;  // at most this many rows; 0: all
};

struct EventRow {
  std::string time;  // local time as stored, "yyyy-mm-dd hh:nn:ss"
  std::string logtype;
  std::string act;
  std::string name;
  std::int64_t size = 0;  // 0 for folders
  std::string local_path;
};

}  // namespace vh::app
