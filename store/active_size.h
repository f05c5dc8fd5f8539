#pragma once

#include <cstdint>
#include <optional>

#include "store/database.h"

namespace vh::store {

// Total size of the distinct contents the account stores: the largest size recorded for each
// s3fileid, summed. 0 when nothing is stored; empty when the computation failed.
std::optional<std::int64_t> GetActiveSize(Database& db);

}  // namespace vh::store
