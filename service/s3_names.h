#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vh::service {

// The longest key S3 accepts, in bytes.
inline constexpr std::size_t kMaxS3KeyBytes = 1024;

// A request target in path style: "/bucket/key?query".
struct S3Target {
  std::string raw_path;   // as sent (still percent-encoded): what the signature covers
  std::string raw_query;  // after "?", as sent; empty when there is none
  std::string bucket;     // decoded; empty for the service itself ("/")
  std::string key;  // decoded, any bytes; empty for the bucket itself ("/bucket" or "/bucket/")
};

// Splits and decodes a request target; nothing when it does not start with "/" or holds a
// malformed "%" escape.
std::optional<S3Target> ParseS3Target(std::string_view target);

// "%XX" escapes decoded, everything else (including "+") kept; nothing when an escape is malformed.
std::optional<std::string> PercentDecode(std::string_view text);

// 3 to 63 of a-z, 0-9, "." and "-", starting and ending with a letter or digit: such a name is
// always a plain folder name.
bool ValidBucketName(std::string_view name);

// The source named by "x-amz-copy-source" as cpp-httplib hands it over, its "%XX" escapes
// already decoded: "[/]bucket/key". Nothing without a bucket or key.
struct S3ObjectName {
  std::string bucket;
  std::string key;
};
std::optional<S3ObjectName> ParseCopySource(std::string_view decoded_header);

// S3's URI encoding: every byte but A-Z, a-z, 0-9, "-", "_", ".", "~" (and "/" when
// `keep_slashes`) as "%XX" with upper-case digits.
std::string S3UriEncode(std::string_view text, bool keep_slashes);

// A key made printable for the request log: bytes outside printable ASCII, "%" and blanks as %XX.
std::string LoggableKey(std::string_view key);

}  // namespace vh::service
