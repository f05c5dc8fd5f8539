#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace vh::service {

// The recycle bin is the account's file rows marked deleted ('D'), each with all its versions.
// Purging takes a file out of it for good: its versions and its row go. A folder row stays: it
// holds no content, and a client may still name it as a parent.

// Purges every deleted file of the account. The caller holds the transaction. Returns the
// contents the purged versions named that no remaining version of the account names (their
// objects may go); nothing when a row could not be deleted.
std::optional<std::vector<std::string>> PurgeRecycleBin(store::Database& db, std::int64_t account_id);

// Purges the one deleted file of that row id, as above; a live file or another account's is
// left alone (the caller has checked that it is the account's and deleted).
std::optional<std::vector<std::string>> PurgeDeletedFile(store::Database& db, std::int64_t account_id,
                                                         std::int64_t file_id);

}  // namespace vh::service
