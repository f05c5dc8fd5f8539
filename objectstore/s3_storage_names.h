#pragma once

#include <string>
#include <string_view>

namespace vh::objectstore {

// Percent-encoding of the parts of an S3 request. The path is signed exactly as it is sent, so
// the same text serves both.

// Every byte outside the RFC 3986 unreserved set (letters, digits, "-", ".", "_", "~") as
// "%XX"; "/" is kept when keep_slash. A segment made only of dots is encoded entirely, so that
// the HTTP client does not resolve it as "." or ".." and send another path than the one signed.
std::string S3PercentEncode(std::string_view text, bool keep_slash);

// "/" + bucket, plus "/" + object when the object is given; an empty object with
// trailing_slash gives "/bucket/" (the bucket itself, as DeleteBucket addresses it).
std::string S3ObjectPath(std::string_view bucket, std::string_view object,
                         bool trailing_slash = false);

}  // namespace vh::objectstore
