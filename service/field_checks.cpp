/*
 * Syntactic checks on request fields: e-mail addresses, folder ids, link tokens, and Base64 text
 * fields that must also decode to valid UTF-8. Each check reads only the text it is given and
 * keeps no state.
 */
#include "service/field_checks.h"

#include <algorithm>

#include "base/base64.h"
#include "base/paths.h"

namespace vh::service {

bool IsEmailAddress(std::string_view text) {
  if (text.empty() || text.size() > 254) return false;
  const auto at = text.find('@');
  // Rejects a missing "@", one with nothing before it, or one with nothing after it; for example,
  // "a@" has at 1 and size 2, so at + 1 equals the size.
  if (at == std::string_view::npos || at == 0 || at + 1 == text.size()) return false;
  if (text.find('@', at + 1) != std::string_view::npos) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 32 || byte == 127;
  });
}

bool IsFolderIdText(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
         });
}

bool IsLinkToken(std::string_view text) {
  return (text.size() == 32 || text.size() == 16) &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> DecodeTextField(std::string_view base64) {
  auto decoded = base::Base64Decode(base64);
  if (!decoded || !base::IsValidUtf8(*decoded)) return std::nullopt;
  return decoded;
}

}  // namespace vh::service
