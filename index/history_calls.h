#pragma once

#include <chrono>
#include <optional>

#include "index/file_history.h"
#include "web/history_calls.h"

namespace vh::index {

// One listing request and its reply read; nothing when either failed (logged under the
// routine's name, with every row left out). The time-outs are web's kVersionsTimeout and its
// siblings.
std::optional<FileHistory> GetPreviousVersions(const web::Caller& caller, const web::FileVersionsRequest& request,
                                               std::chrono::milliseconds read_timeout);
std::optional<FileHistory> GetDeleteVersions(const web::Caller& caller, std::chrono::milliseconds read_timeout);

}  // namespace vh::index
