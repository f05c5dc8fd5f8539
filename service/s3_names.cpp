/*
 * Parses and encodes object-store names. It splits a path-style target into its raw path and query
 * and its decoded bucket and key. It also decodes "%XX" escapes strictly, checks bucket names,
 * reads the decoded copy-source header, and escapes keys for the log. The split at the first "/"
 * happens before decoding, so an encoded slash stays inside the key.
 */
#include "service/s3_names.h"

#include "base/percent_encoding.h"

namespace vh::service {
namespace {

// -1 marks a character that is not a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// "bucket/key" (no leading "/") into its decoded parts.
std::optional<S3ObjectName> SplitBucketAndKey(std::string_view path) {
  // With no slash, substr(0, npos) makes the whole path the bucket and the key stays empty.
  const auto slash = path.find('/');
  auto bucket = PercentDecode(path.substr(0, slash));
  auto key =
      PercentDecode(slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1));
  if (!bucket || !key) return std::nullopt;
  return S3ObjectName{std::move(*bucket), std::move(*key)};
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two more characters: "%4" (size 2, i 0) is refused because 2 >= 2.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "%2F" gives 2*16+15 = 47, which is "/".
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::optional<S3Target> ParseS3Target(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  const auto question = target.find('?');
  S3Target parsed;
  parsed.raw_path = std::string(target.substr(0, question));
  if (question != std::string_view::npos)
    parsed.raw_query = std::string(target.substr(question + 1));
  // Dropping the leading "/" means "/" alone gives an empty bucket and an empty key.
  auto name = SplitBucketAndKey(std::string_view(parsed.raw_path).substr(1));
  if (!name) return std::nullopt;
  parsed.bucket = std::move(name->bucket);
  parsed.key = std::move(name->key);
  return parsed;
}

bool ValidBucketName(std::string_view name) {
  if (name.size() < 3 || name.size() > 63) return false;
  for (char c : name)
    if (!IsLowerAlnum(c) && c != '.' && c != '-') return false;
  // The characters are checked first; only then are both ends required to be a letter or digit.
  return IsLowerAlnum(name.front()) && IsLowerAlnum(name.back());
}

std::optional<S3ObjectName> ParseCopySource(std::string_view decoded_header) {
  // A single leading "/" is optional.
  if (!decoded_header.empty() && decoded_header.front() == '/') decoded_header.remove_prefix(1);
  const auto slash = decoded_header.find('/');
  // Refuses "/key" (empty bucket), "bucket" (no slash) and "bucket/" (empty key).
  if (slash == 0 || slash == std::string_view::npos || slash + 1 == decoded_header.size())
    return std::nullopt;
  return S3ObjectName{std::string(decoded_header.substr(0, slash)),
                      std::string(decoded_header.substr(slash + 1))};
}

std::string S3UriEncode(std::string_view text, bool keep_slashes) {
  return base::PercentEncodeUnreserved(text, keep_slashes);
}

std::string LoggableKey(std::string_view key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    // Space (0x20), DEL and above, control bytes and "%" are escaped, so the output can be read
    // back without ambiguity. For example, byte 0x0A becomes "%0A".
    if (byte > 0x20 && byte < 0x7F && c != '%') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace vh::service
