#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "service/endpoint.h"

namespace vh::service {

// Deletes from the object store the objects ("<account>_<content>" in the shared bucket) of
// `contents` that no version of the account names. Called once the deletion of versions has
// committed, so an object never goes while a version that names it may still stay. Each content
// is checked again on its own, since an upload report may have named it since the commit.
void DeleteUnusedObjects(ServiceContext& context, std::int64_t account,
                         const std::vector<std::string>& contents);

}  // namespace vh::service
