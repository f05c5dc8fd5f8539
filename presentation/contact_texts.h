#pragma once

namespace vh::presentation {

// Where users reach the people behind the service: shown on the page About and behind the
// service centre's support button.
inline constexpr const char* kSupportAddress = "support@vanehold.example";
inline constexpr const char* kWebSite = "https://www.vanehold.example";

}  // namespace vh::presentation
