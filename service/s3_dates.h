#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace vh::service {

// Reads the date of an S3 request ("Date" or "x-amz-date"): "[Day, ]D Mon YYYY HH:MM:SS ZONE"
// with ZONE a numeric offset ("+0800") or "GMT", "UTC" or "Z". False when malformed.
bool ParseS3Date(std::string_view text, std::time_t& out);

// "Tue, 27 Mar 2007 19:36:42 GMT": the form of the Last-Modified header.
std::string HttpDateText(std::time_t when);

// "2007-03-27T19:36:42.000Z": the form of times in S3's XML replies.
std::string IsoDateText(std::time_t when);

}  // namespace vh::service
