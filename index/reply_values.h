#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vh::index {

// How values of the service's XML replies are read.

// Base64 as the service writes it, read leniently: every character outside the alphabet
// ("=" padding, line breaks, blanks) is skipped, and a final lone character that cannot make a
// byte is dropped. Never fails.
std::string DecodeBase64Leniently(std::string_view text);

// The text with every byte that does not start a valid UTF-8 sequence replaced by U+FFFD, so
// that what reaches the database is always UTF-8.
std::string RepairUtf8(std::string_view bytes);

// Leading and trailing blanks, tabs and line breaks removed (the XML layout around a value).
std::string_view TrimLayout(std::string_view text);

// An optional "-" and decimal digits, fitting 64 bits; nothing else (no blanks, no "+").
std::optional<std::int64_t> ParseDecimal(std::string_view text);

}  // namespace vh::index
