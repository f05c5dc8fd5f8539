#pragma once

#include <string>
#include <string_view>

namespace vh::service {

// A plain HTML page of the service's site: a title, a small style sheet, the body as added. What
// is added is HTML already: every text from the database goes through base::HtmlEscape first.
class HtmlPage {
 public:
  explicit HtmlPage(std::string_view title);
  void Add(std::string_view html) { body_ += html; }
  std::string Text() const;

 private:
  std::string head_;
  std::string body_;
};

// The headers every public page carries: it loads nothing and runs nothing.
inline constexpr const char* kHtmlType = "text/html; charset=utf-8";
inline constexpr const char* kPagePolicy = "default-src 'none'; style-src 'unsafe-inline'";

}  // namespace vh::service
