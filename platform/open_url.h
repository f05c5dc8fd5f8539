#pragma once

#include <string>

namespace vh::platform {

// Opens `url` in the desktop's browser with xdg-open, without waiting for it. False when
// xdg-open cannot be started.
bool OpenUrl(const std::string& url);

}  // namespace vh::platform
