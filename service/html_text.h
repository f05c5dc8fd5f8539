#pragma once

#include <string>
#include <string_view>

namespace vh::service {

// Text made safe inside an HTML element or a quoted attribute: "&", "<", ">", '"' and "'" become
// character references, and control characters other than tab and line ends become U+FFFD.
std::string HtmlEscaped(std::string_view text);

// A whole page: the title (escaped here) and a body of HTML already escaped. It loads nothing
// and runs nothing (a Content-Security-Policy that allows neither goes with it).
std::string HtmlPage(std::string_view title, std::string_view body_html);

// The headers every public page carries.
inline constexpr const char* kHtmlType = "text/html; charset=utf-8";
inline constexpr const char* kPagePolicy = "default-src 'none'; style-src 'unsafe-inline'";

}  // namespace vh::service
