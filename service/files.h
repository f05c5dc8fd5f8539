#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace vh::service {

// A file name's current version in a folder.
struct FileRow {
  std::int64_t id = 0;
  std::string folder_id;
  std::string name;
  std::int64_t version = 0;
  std::string content_id;
  std::int64_t size = 0;
  std::string act;  // "A", "E", "D" or "R"
  std::int64_t computer_id = 0;
  std::string modified_at;
};

// What a client reports after storing (or finding stored) a content for a file.
struct UploadReport {
  std::int64_t account_id = 0;
  std::string folder_id;
  bool folder_deleted = false;
  std::string name;
  std::string content_id;
  std::int64_t known_version = 0;  // the version the client holds as current; 0: none
  std::int64_t size = 0;
  std::int64_t computer_id = 0;
};

// The answer codes of an upload report; every one is final for the client.
enum class UploadCode {
  NewName = 1,         // first version of a name in the folder ("A")
  Restored = 2,        // the name was in the recycle bin and is live again ("R")
  SameContent = 3,     // the current version already has this content: nothing stored
  InDeletedFolder = 4, // the folder is deleted: the content is kept, deleted ("D")
  NewVersion = 5,      // a new version of the live file the client named ("E")
  Conflict = 6,        // another computer stored a newer version: kept under a new name
};

struct UploadOutcome {
  UploadCode code = UploadCode::NewName;
  FileRow current;           // the name's current row afterwards (Conflict: the kept version's,
                             // empty when a live folder holds the name)
  std::string conflict_name; // Conflict: the name the client's content was stored under
  std::string stored_at;     // Conflict: the time of that new file
};

// Records the report, keeping every version; the caller holds the transaction. Nothing when a
// row could not be written. `computer_name` builds the name of a conflict copy.
std::optional<UploadOutcome> RecordUpload(store::Database& db, const UploadReport& report,
                                          std::string_view computer_name, const std::string& now);

// The name's row in the folder, live or deleted.
std::optional<FileRow> FindFile(store::Database& db, std::string_view folder_id,
                                std::string_view name);
// Whether some version of some file of the account names the content.
bool AccountStoresContent(store::Database& db, std::int64_t account_id,
                          std::string_view content_id);
// Those of `contents` that no version of the account names any more: after versions were
// deleted, the contents whose objects may go.
std::vector<std::string> ContentsNoLongerStored(store::Database& db, std::int64_t account_id,
                                                const std::vector<std::string>& contents);
// Whether some version of the name in the folder has the content.
bool FileHadContent(store::Database& db, std::string_view folder_id, std::string_view name,
                    std::string_view content_id);

// Puts the name's live row in the recycle bin: act "D", the time and the computer; its versions
// stay. A name that is unknown or deleted already is left as it is. The caller holds the
// transaction; false when the row could not be written.
bool MarkFileDeleted(store::Database& db, std::string_view folder_id, std::string_view name,
                     std::int64_t computer_id, const std::string& now);

// A folder takes the name of a live file (one name cannot be both on a disk): the file yields
// as it would to a newer version. The name goes to the recycle bin and its content becomes a
// new file under a conflict name built from `computer_name`; both changes are no computer's
// (kNoComputer), so every computer hears of them. The caller holds the transaction; false when
// a row was not written.
bool MoveLiveFileAside(store::Database& db, std::string_view folder_id, std::string_view name,
                       std::string_view computer_name, const std::string& now);

// The conflict copy's name: computer name ("/" and NUL made "_") + "_" + the time as
// "yyyymmddhhnnss" + "_" + the name; "-2", "-3", … after the time while a file row or a live
// folder has the name.
std::string ConflictName(store::Database& db, std::string_view folder_id,
                         std::string_view computer_name, const std::string& now,
                         std::string_view name);
// The same, for any entry: `taken` tells whether a name is in use.
std::string ConflictNameWhere(std::string_view computer_name, const std::string& now, std::string_view name,
                              const std::function<bool(const std::string&)>& taken);

}  // namespace vh::service
