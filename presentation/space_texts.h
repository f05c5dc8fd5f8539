#pragma once

#include <optional>
#include <string>

#include "app/client_status.h"

namespace vh::presentation {

inline constexpr const char* kClientVersion = "1.0.2.1";

// The bottom line of the service centre: none while the quota is unknown (0).
struct UsageLine {
  std::string text;
  bool low_space = false;  // 200 MB or less left
  bool unlimited = false;
};
std::optional<UsageLine> MakeUsageLine(const app::SpaceFigures& space);

// "Total space:" on the page About, with the share of the quota used.
std::string TotalSpaceText(const app::SpaceFigures& space);

}  // namespace vh::presentation
