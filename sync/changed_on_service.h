#pragma once

#include <string>

#include "store/database.h"

namespace vh::sync {

// After the index download: whether the service holds anything in the folder's tree that never
// reached this computer, i.e. a live file whose row carries no local path (new, or a version made
// elsewhere) or a live folder the local folder table does not know as live. A folder deleted here
// while the client was off is made again, not deleted, when this is true: nothing is lost.
bool ChangedOnServiceWithin(store::Database& db, const std::string& folder_id);

}  // namespace vh::sync
