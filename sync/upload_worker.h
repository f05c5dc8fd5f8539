#pragma once

#include <string>

#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

// Carries one local file to the service: waits until no other program has it open, identifies
// its content, skips what the index or the service already has, stores the rest as an encrypted
// object and reports the file until the service decides. An upload of an equal content running
// meanwhile is waited for, so a content is put once. Closes the task's busy mark and announces
// the path when it ends, then queues the file again if it was saved while the task ran; a stop
// request ends every wait and the task with it.
void UploadFileWorker(WorkerContext& ctx, TUploadFileInfo task);

// Whether the service already stores this content for the account (from any file). Asks until
// it answers "1" or "9"; false as well when stopped.
bool CheckWebSameFile(WorkerContext& ctx, const std::string& md5);

}  // namespace vh::sync
