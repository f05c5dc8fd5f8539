#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vh::service {

// One "@" with something on both sides, no blank or control character, at most 254 characters.
bool IsEmailAddress(std::string_view text);

// 32 upper-case hexadecimal digits, the form of every folder id the client makes.
bool IsFolderIdText(std::string_view text);

// A link's address token: 32 lower-case hexadecimal digits, as the client makes them, or 16 as
// older clients did.
bool IsLinkToken(std::string_view text);

// A free-text field: Base64 of UTF-8. Nothing when either layer is malformed.
std::optional<std::string> DecodeTextField(std::string_view base64);

// Short identifying fields (mac, language) are kept only up to this length.
inline constexpr std::size_t kMaxShortFieldLength = 64;

}  // namespace vh::service
