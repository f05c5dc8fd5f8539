#pragma once

#include <string>

namespace vh::service {

// Takes every permission of group and others from `folder` and everything below it (symbolic
// links are not followed). False, with `error` set, when a mode could not be changed.
bool MakePrivate(const std::string& folder, std::string& error);

}  // namespace vh::service
