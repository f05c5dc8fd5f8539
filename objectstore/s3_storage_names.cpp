/*
 * Builds the percent-encoded paths that S3 requests both send and sign, plus the
 * EncodeString/DecodeString pair for names kept in Windows-1252. S3PercentEncode splits at "/"
 * only when keep_slash. It encodes each segment with the unreserved set, except that a dots-only
 * segment is escaped entirely. S3ObjectPath joins an encoded bucket and object. DecodeString
 * undoes the %XX escapes byte by byte, then converts back to UTF-8.
 */
#include "objectstore/s3_storage_names.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/percent_encoding.h"
#include "objectstore/s3_storage.h"
#include "web/reply_text.h"

namespace vh::objectstore {
namespace {

// EncodeString writes control bytes, bytes above 0x7E and this punctuation as "%XX".
bool KeptByEncodeString(unsigned char c) {
  constexpr std::string_view kPunctuation = "\"#%&+/:;<=>?@[\\]^_`{|}~";
  // Space (0x20) fails the lower bound, so it becomes "%20". Punctuation missing from the list,
  // such as "!", "*", "," or "$", is kept.
  return c > 0x20 && c < 0x7F && kPunctuation.find(static_cast<char>(c)) == std::string_view::npos;
}

// This is used for dot segments, so even "." becomes "%2E".
bool KeepNothing(unsigned char) { return false; }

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
  // i runs up to text.size() inclusive so that the last segment is flushed. E.g. "a/../b" with
  // keep_slash gives "a/%2E%2E/b", and an empty text gives one empty segment.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool boundary = i == text.size() || (keep_slash && text[i] == '/');
    if (!boundary) continue;
    const std::string_view segment = text.substr(segment_start, i - segment_start);
    // A segment of dots is escaped whole, so no one can fold it into a different path.
    out += base::PercentEncode(segment, IsDotSegment(segment) ? KeepNothing
                                                                  : base::IsUnreservedByte);
    // Only a real "/" adds a slash, not the end of the text, so "a/" gives "a/" followed by an
    // empty segment.
    if (i < text.size()) out += '/';
    segment_start = i + 1;
  }
  return out;
}

std::string S3ObjectPath(std::string_view bucket, std::string_view object, bool trailing_slash) {
  std::string path = "/" + S3PercentEncode(bucket, false);
  // E.g. bucket "b" and object "x y" give "/b/x%20y"; an empty object gives "/b", or "/b/" with
  // trailing_slash.
  if (!object.empty() || trailing_slash) path += "/" + S3PercentEncode(object, true);
  return path;
}

std::string TS3Storage::EncodeString(std::string_view text) {
  return base::PercentEncode(base::Utf8ToAnsi(web::TrimBlanks(text)), KeptByEncodeString);
}

std::string TS3Storage::DecodeString(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" is decoded only when two hex digits of either case follow it, so "%41" gives "A" while
    // "%4" or "%zz" are copied literally.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return base::AnsiToUtf8(bytes);
}

}  // namespace vh::objectstore
