#pragma once

#include <string>
#include <string_view>

namespace vh::base {

// The text for HTML element content or a quoted attribute: "&", "<", ">", '"' and "'" as
// character references.
std::string HtmlEscape(std::string_view text);

}  // namespace vh::base
