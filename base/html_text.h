#pragma once

#include <string>
#include <string_view>

namespace vh::base {

// The text for HTML element content or a quoted attribute: "&", "<", ">", '"' and "'" as
// character references, and control characters other than tab and line ends as U+FFFD.
std::string HtmlEscape(std::string_view text);

}  // namespace vh::base
