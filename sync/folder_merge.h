#pragma once

#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// One folder of the service is two folders here: `from`, where the index has it, and `to`, the
// name another computer gave it meanwhile, which the user made here too. What `from` holds
// moves into `to`, folders of one name merged the same way; a file whose name `to` holds already
// is kept beside it under a conflict name and sent up. `from` goes once it is empty. The moves
// are the client's own: the index is the caller's to change.
void MergeFolderInto(WorkerContext& ctx, const std::string& from, const std::string& to);

}  // namespace vh::sync
