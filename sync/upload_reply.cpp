#include "sync/upload_reply.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace vh::sync {
namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Digits only (no sign, nothing after them).
std::optional<std::int64_t> DecimalOf(std::string_view text) {
  text = Trimmed(text);
  std::int64_t value = 0;
  // The leading-digit test rejects "-5" and "+5", since from_chars alone would take the minus
  // sign.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12x" fails because end stops before the x, and a number too large for int64 fails with
  // result_out_of_range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool IsDecidingCode(int code) { return code >= 1 && code <= 6; }

UploadReply::UploadReply(std::vector<std::string> lines) : lines_(std::move(lines)) {
  if (lines_.empty()) return;
  const auto value = DecimalOf(lines_[0]);
  // A value above 1000000 leaves code at 0, the same as a line that is not a number.
  if (value && *value <= 1000000) code = static_cast<int>(*value);
}

const std::string& UploadReply::Line(std::size_t index) const {
  // A static empty string, so the reference returned for a missing line stays valid after the
  // call.
  static const std::string kNone;
  return index < lines_.size() ? lines_[index] : kNone;
}

std::int64_t UploadReply::Version() const { return DecimalOf(Line(2)).value_or(0); }

std::string UploadReply::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) text += (i ? "\n" : "") + lines_[i];
  return text;
}

}  // namespace vh::sync
