#pragma once

#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// A file here whose name the service has deleted.
struct LocalCopy {
  std::string folderid, name, path;
  std::string indexed_md5;  // the content the index records for the name; empty when none
};

// Deletes the file (permanently) when it holds a content the service stored for that name, the
// indexed one or an earlier version: it was deleted elsewhere, whichever version had reached
// this computer. A content the service has never seen for the name is an edit made here: it is
// kept and queued for upload. A file reached through a symbolic link is neither read nor deleted
// (logged). True when the file was deleted; the index row is the caller's.
bool RemoveDeletedElsewhere(WorkerContext& ctx, const LocalCopy& copy);

}  // namespace vh::sync
