#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace vh::web {

// The "date" header: local time as "Sat, 1 Jan 2011 09:05:03 +0800" (English names, colons,
// the offset from UTC including daylight saving).
std::string DateText(std::time_t when);
std::string DateTextNow();

// The "Authorization" header: Base64 of HMAC-SHA1 keyed with MD5Text(password digest + date)
// over MD5Text(signed fields + date). Always 28 characters.
std::string RequestSignature(std::string_view signed_fields, std::string_view date,
                             std::string_view password_digest);

// Reads a date text back (the service checks it against its clock). Nothing when malformed.
bool ParseDateText822(std::string_view text, std::time_t& out);

}  // namespace vh::web
