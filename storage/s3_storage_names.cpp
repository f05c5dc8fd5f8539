/*
 * Encodes and decodes names for S3 requests. S3PercentEncode and S3ObjectPath build request paths.
 * TS3Storage's EncodeString and DecodeString convert names between UTF-8 and the ANSI code page,
 * with their own percent escapes.
 */
#include "storage/s3_storage_names.h"

#include <algorithm>

#include "platform/codepage.h"
#include "storage/s3_storage.h"
#include "web/reply_text.h"

namespace vh::storage {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char byte) {
  out += '%';
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The bytes EncodeString writes as "%XX" besides control bytes and bytes above 0x7E.
bool IsEncodedPunctuation(unsigned char c) {
  constexpr std::string_view kPunctuation = "\"#%&+/:;<=>?@[\\]^_`{|}~";
  return kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDotSegment(std::string_view segment) {
  return !segment.empty() && segment.find_first_not_of('.') == std::string_view::npos;
}

}  // namespace

std::string S3PercentEncode(std::string_view text, bool keep_slash) {
  std::string out;
  out.reserve(text.size() * 3);
  std::size_t segment_start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // With keep_slash, each "/" ends a segment and is written as is, empty segments included, so
    // "a//b" stays "a//b". Without it, "/" is escaped as "%2F".
    const bool boundary = i == text.size() || (keep_slash && text[i] == '/');
    if (!boundary) continue;
    const std::string_view segment = text.substr(segment_start, i - segment_start);
    // A segment made only of dots is escaped in full, so "a/../b" becomes "a/%2E%2E/b" and cannot
    // be read as a parent step.
    const bool dots = IsDotSegment(segment);
    for (char ch : segment) {
      const auto c = static_cast<unsigned char>(ch);
      if (IsUnreserved(c) && !dots)
        out += ch;
      else
        AppendEscaped(out, c);
    }
    if (i < text.size()) out += '/';
    segment_start = i + 1;
  }
  return out;
}

std::string S3ObjectPath(std::string_view bucket, std::string_view object, bool trailing_slash) {
  std::string path = "/" + S3PercentEncode(bucket, false);
  // An empty object gives "/bucket", or "/bucket/" when trailing_slash is set.
  if (!object.empty() || trailing_slash) path += "/" + S3PercentEncode(object, true);
  return path;
}

std::string TS3Storage::EncodeString(std::string_view text) {
  const std::string bytes = platform::Utf8ToAnsi(web::TrimBlanks(text));
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Unlike S3PercentEncode, this escapes "_" and "~" and keeps other printable punctuation such
    // as "!" and "*" as it is.
    if (c <= 0x20 || c >= 0x7F || IsEncodedPunctuation(c))
      AppendEscaped(out, c);
    else
      out += ch;
  }
  return out;
}

std::string TS3Storage::DecodeString(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only "%" followed by two hex digits of either case is decoded; any other "%" is kept
    // literally.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return platform::AnsiToUtf8(bytes);
}

}  // namespace vh::storage
