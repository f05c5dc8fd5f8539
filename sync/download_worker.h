#pragma once

#include <string>

#include "store/database.h"
#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

// Writes one stored version of a file to task.FullFilename: from a local file with the same
// content when there is one, else from the object store, decrypted as it arrives, once the
// service answers and the disk has room for it. The content is written once, to a temporary
// file in the target folder, and renamed into place only once complete and verified.
// A file already there is replaced when its content is one the index knew; an edit made here is
// first moved aside as a conflict copy and uploaded. Once the content is in place the index
// records its version. A version the index has already passed is not placed. In a folder the
// user chose (task.ChosenFolder) nothing is indexed and a different file already there is kept.
// Runs inside the worker frame, which the dispatcher applies around it.
void DownloadFileWorker(WorkerContext& ctx, TDownloadFileInfo task);

// A file of the backup folders whose index row names `s3fileid` and whose content (computed
// afresh) still is that; empty when there is none.
std::string FindLocalCopyByContent(store::Database& db, const std::string& s3fileid);

}  // namespace vh::sync
