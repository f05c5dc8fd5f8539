/*
 * Builds the parts of an S3 request signature in the HMAC-SHA1 scheme, whose Authorization header
 * reads "AWS key:signature". The caller joins the canonical x-amz headers and the canonical
 * resource into the string to sign with S3StringToSign, signs it with S3Signature, and puts the
 * result in S3Authorization.
 */
#include "objectstore/s3_signature.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "base/codepage.h"
#include "base/base64.h"
#include "base/digest.h"

namespace vh::objectstore {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Query parameters that are part of the signed resource.
bool IsSignedSubresource(std::string_view name) {
  // Only parameters whose names match these exactly (case-sensitive) stay in the resource; every
  // other query parameter is left out of the signature.
  static constexpr std::string_view kNames[] = {
      "acl",          "cors",          "delete",         "lifecycle",     "location",
      "logging",      "notification",  "partNumber",     "policy",        "requestPayment",
      "restore",      "tagging",       "torrent",        "uploadId",      "uploads",
      "versionId",    "versioning",    "versions",       "website",
      "response-cache-control",  "response-content-disposition", "response-content-encoding",
      "response-content-language", "response-content-type", "response-expires"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace

std::string CanonicalAmzHeaders(const AmzHeaders& headers) {
  std::map<std::string, std::string> joined;
  for (const auto& [name, value] : headers) {
    std::string key = Lower(Trim(name));
    // Headers not starting with "x-amz-" after lower-casing are not signed.
    if (key.rfind("x-amz-", 0) != 0) continue;
    auto [it, inserted] = joined.emplace(key, std::string(Trim(value)));
    // Repeated names join in arrival order: "X-Amz-Meta-A: 1" and "x-amz-meta-a: 2" give
    // "x-amz-meta-a:1,2".
    if (!inserted) it->second += "," + std::string(Trim(value));
  }
  std::string out;
  // The map puts the names in sorted order, and each line ends in "\n".
  for (const auto& [name, value] : joined) out += name + ":" + value + "\n";
  return out;
}

std::string CanonicalResource(std::string_view path, std::string_view query) {
  std::vector<std::string> signed_params;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view param = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    std::string_view name = param.substr(0, param.find('='));
    // The whole "name=value" is kept; a bare name such as "uploads" stays without "=".
    if (IsSignedSubresource(name)) signed_params.emplace_back(param);
  }
  // Example: "uploadId=7&foo=1&partNumber=2" on "/b/k" gives "/b/k?partNumber=2&uploadId=7".
  std::sort(signed_params.begin(), signed_params.end());
  std::string out(path);
  for (std::size_t i = 0; i < signed_params.size(); ++i)
    out += (i == 0 ? "?" : "&") + signed_params[i];
  return out;
}

std::string S3StringToSign(std::string_view verb, std::string_view content_md5,
                           std::string_view content_type, std::string_view date,
                           std::string_view canonical_amz_headers, std::string_view resource) {
  std::string out;
  out.append(verb).append("\n");
  out.append(content_md5).append("\n");
  out.append(content_type).append("\n");
  out.append(date).append("\n");
  // No separator is added here: each canonical header line already ends in "\n", so the resource
  // follows directly, as it does when there are no headers.
  out.append(canonical_amz_headers);
  out.append(resource);
  return out;
}

std::string S3Signature(std::string_view secret_key, std::string_view string_to_sign) {
  // The key is converted with Utf8ToAnsi before it is used, and the 20-byte digest is
  // Base64-encoded.
  return base::Base64Encode(base::HmacSha1(base::Utf8ToAnsi(secret_key), string_to_sign));
}

std::string S3Authorization(std::string_view access_key, std::string_view signature) {
  return "AWS " + std::string(access_key) + ":" + std::string(signature);
}

}  // namespace vh::objectstore
