/*
 * Percent-encodes bytes: it keeps those a predicate accepts and writes every other byte as "%"
 * plus two upper-case hex digits.
 */
#include "base/percent_encoding.h"

namespace vh::base {

bool IsUnreservedByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string PercentEncode(std::string_view bytes, bool (*keep)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out += ch;
    } else {
      // A space (0x20) becomes "%20", and a UTF-8 byte 0xC3 becomes "%C3".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string PercentEncodeUnreserved(std::string_view bytes, bool keep_slash) {
  // Lambdas without captures convert to the plain function pointer that PercentEncode takes.
  return keep_slash ? PercentEncode(bytes, [](unsigned char c) { return IsUnreservedByte(c) || c == '/'; })
                    : PercentEncode(bytes, IsUnreservedByte);
}

}  // namespace vh::base
