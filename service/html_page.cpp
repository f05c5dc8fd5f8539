/*
 * Builds a whole HTML page in two parts: the constructor fixes the head once, with the title
 * escaped and a small inline style sheet, and Text joins that head, whatever Add appended to the
 * body, and the closing tags.
 */
#include "service/html_page.h"

#include "base/html_text.h"

namespace vh::service {

HtmlPage::HtmlPage(std::string_view title)
    : head_("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\n<title>" +
            base::HtmlEscape(title) +
            "</title>\n<style>\n"
            "body{font-family:sans-serif;margin:2em auto;max-width:48em;color:#222}\n"
            "table{border-collapse:collapse;width:100%}\n"
            "th,td{text-align:left;padding:.3em .6em;border-bottom:1px solid #ddd}\n"
            "td.size{text-align:right}\n"
            "li{margin:.4em 0}.size{color:#777}\n"
            "article{border:1px solid #ccc;border-radius:4px;padding:0 1em;margin:1em 0}\n"
            "dt{font-weight:bold;float:left;width:5em}dd{margin-left:6em}\n"
            "</style>\n</head>\n<body>\n") {}

// Text can be called any number of times; it copies the body and never clears it.
std::string HtmlPage::Text() const { return head_ + body_ + "</body>\n</html>\n"; }

}  // namespace vh::service
