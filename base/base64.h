#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vh::base {

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);

// Strict inverse of Base64Encode: the length must be a multiple of four, only the standard
// alphabet is accepted, and "=" only as one or two final padding characters. Anything else
// (including white space) gives nullopt.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace vh::base
