#pragma once

#include <string>
#include <string_view>

namespace vh::base {

// RFC 3986 unreserved: A-Z a-z 0-9 - . _ ~
bool IsUnreservedByte(unsigned char c);

// Every byte for which `keep` is false becomes "%XX" (upper-case hex).
std::string PercentEncode(std::string_view bytes, bool (*keep)(unsigned char));

// Unreserved bytes kept, and "/" too when `keep_slash`.
std::string PercentEncodeUnreserved(std::string_view bytes, bool keep_slash);

}  // namespace vh::base
