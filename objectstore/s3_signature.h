#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vh::objectstore {

// Signature version 2 of S3 requests, shared by the client and the stand-in's object store.

// "x-amz-*" headers as sent (any case, any order).
using AmzHeaders = std::vector<std::pair<std::string, std::string>>;

// The canonical "x-amz-" header lines: names lower-cased and sorted, values trimmed, repeated
// names joined with ",", each line "name:value\n". Other headers are ignored.
std::string CanonicalAmzHeaders(const AmzHeaders& headers);

// The resource part: the path as sent (percent-encoded) plus those query parameters that S3
// signs (acl, location, uploads, versioning, ... in sorted order); "prefix" and the other list
// parameters are not signed.
std::string CanonicalResource(std::string_view path, std::string_view query);

// verb, Content-MD5, Content-Type, date, then the amz header lines and the resource.
std::string S3StringToSign(std::string_view verb, std::string_view content_md5,
                           std::string_view content_type, std::string_view date,
                           std::string_view canonical_amz_headers, std::string_view resource);

// Base64 of HMAC-SHA1 keyed with the secret's Windows-1252 bytes.
std::string S3Signature(std::string_view secret_key, std::string_view string_to_sign);

// "AWS <access key>:<signature>".
std::string S3Authorization(std::string_view access_key, std::string_view signature);

}  // namespace vh::objectstore
