#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vh::base {

// Digits with at most one inner "."; when there is a ".", the part before it holds at most one
// "0" (so "10.5" is a number and "100.5" is not). Empty is not a number.
bool IsNumberText(std::string_view text);

// The text without its leading and trailing blanks (spaces, tabs, line ends).
std::string TrimBlanks(std::string_view text);

// Reads "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss" (anything past the 19th character is
// ignored) as a local calendar time, tm_isdst = -1; nullopt when the text is not such a time.
std::optional<std::tm> ParseDateText(std::string_view text);

// "1023 Byte", "1.5 KB", "1 MB", "2.25 GB": at most two decimals, no trailing zeros.
std::string FormatSizeText(std::int64_t bytes);
// The same with megabytes as the largest unit: "1023 Byte", "2.44 KB", "2048 MB".
std::string FormatSizeTextInMB(std::int64_t bytes);

// Minutes east of UTC of the local zone now (negative west of UTC).
std::int64_t GetLocalTimeOffset();

// True when the ECMAScript regular expression matches somewhere in `text`, case ignored;
// false for an invalid pattern.
bool MatchesPattern(std::string_view text, std::string_view pattern);

}  // namespace vh::base
