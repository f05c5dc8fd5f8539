#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "index/share_listing.h"
#include "web/share_calls.h"

namespace vh::index {

// One listing request and its reply read; nothing when either failed (logged under the
// routine's name, with every row left out). The time-out is web's kShareListTimeout.
std::optional<JoinedShares> GetOtherShareFolder(const web::Caller& caller, const std::string& user_name,
                                                std::chrono::milliseconds read_timeout);
// The contents of `shown` (a joined share, or a folder inside one): asked of the service with its
// owner and folder id.
std::optional<ShareItems> GetShareItem(const web::Caller& caller, const TShareFoldInfo& shown,
                                       std::chrono::milliseconds read_timeout);

}  // namespace vh::index
