/*
 * Escapes text for HTML and wraps an escaped title and a ready-made body into a complete page that
 * uses inline styles only.
 */
#include "service/html_text.h"

namespace vh::service {

std::string HtmlEscaped(std::string_view text) {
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
        // The cast matters: with a signed char, every byte from 0x80 up would compare below 0x20,
        // so UTF-8 letters would be replaced; as unsigned they pass through unchanged. DEL (0x7F)
        // is replaced too.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
          out += "\xEF\xBF\xBD";
        else
          out += c;
    }
  }
  return out;
}

std::string HtmlPage(std::string_view title, std::string_view body_html) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<meta name=\"referrer\" content=\"no-referrer\"><title>" +
         HtmlEscaped(title) +
         "</title><style>body{font-family:sans-serif;margin:2em auto;max-width:40em;color:#222}"
         "li{margin:.4em 0}.size{color:#777}</style></head>\n<body>\n" +
         std::string(body_html) + "\n</body></html>\n";
}

}  // namespace vh::service
