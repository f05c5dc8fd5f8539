/*
 * Escapes text byte by byte for HTML. The unsigned cast keeps bytes 0x80 and above, which are
 * negative as signed char, out of the control-character test, so UTF-8 sequences pass through
 * unchanged.
 */
#include "base/html_text.h"

namespace vh::base {

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
          out += "\xEF\xBF\xBD";
        else
          out += c;
    }
  }
  return out;
}

}  // namespace vh::base
