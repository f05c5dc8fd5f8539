/*
 * Converts between UTF-8 and the single bytes of the code page. DecodeAt reads one UTF-8 character
 * at a time, and NarrowUtf8 turns each one into a byte through a chooser: AnsiByteOf for the code
 * page, or an ASCII-only lambda. AnsiToUtf8 goes the other way through AppendUtf8. Bytes 0x80-0x9F
 * go through kHighControls in both directions, where the table index is the byte minus 0x80.
 */
#include "base/codepage.h"

#include <array>

namespace vh::base {
namespace {

// Characters of the bytes 0x80-0x9F; bytes 0xA0-0xFF are Latin-1 and map to themselves.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// One decoded character. `length` is how far the caller advances, so it is at least one even when
// `valid` is false, and the loop in NarrowUtf8 always moves forward.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;  // bytes consumed, at least one
  bool valid = false;
};

// Decodes the character at `pos`. An invalid sequence consumes its maximal valid prefix (at
// least one byte), so a broken multi-byte character becomes a single replacement.
CodePoint DecodeAt(std::string_view text, std::size_t pos) {
  // Requires pos < text.size(). Leads 0x80-0xC1 and 0xF5-0xFF fall to the final else branch and
  // consume one byte.
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1, true};
  int continuation = 0;
  char32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return {0, 1, false};
  }
  std::size_t length = 1;
  for (int i = 0; i < continuation; ++i) {
    // Trace: the bytes E2 82 at the end of the text pass the first continuation check, then run
    // out here. Both bytes are consumed as one invalid character and give one '?'.
    if (pos + length >= text.size()) return {0, length, false};
    const auto next = static_cast<unsigned char>(text[pos + length]);
    if (next < low || next > high) return {0, length, false};
    value = (value << 6) | (next & 0x3F);
    ++length;
    // Only the first continuation byte gets the narrowed range set by the lead; the rest use the
    // usual 0x80-0xBF.
    low = 0x80;
    high = 0xBF;
  }
  return {value, length, true};
}

char AnsiByteOf(const CodePoint& c) {
  if (!c.valid) return '?';
  // Example: U+00E9 gives the byte 0xE9. A value found at table index i below gives 0x80 + i.
  if (c.value < 0x80 || (c.value >= 0xA0 && c.value <= 0xFF)) return static_cast<char>(c.value);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == c.value) return static_cast<char>(0x80 + i);
  }
  return '?';
}

void AppendUtf8(std::string& out, char32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {  // the code page holds nothing beyond the BMP
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

template <typename ByteOf>
std::string NarrowUtf8(std::string_view utf8, ByteOf byte_of) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const CodePoint c = DecodeAt(utf8, pos);
    out += byte_of(c);
    pos += c.length;
  }
  return out;
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8) { return NarrowUtf8(utf8, AnsiByteOf); }

std::string Utf8ToAscii(std::string_view utf8) {
  return NarrowUtf8(utf8, [](const CodePoint& c) {
    return c.valid && c.value < 0x80 ? static_cast<char>(c.value) : '?';
  });
}

std::string AnsiToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    const char32_t value = byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : byte;
    AppendUtf8(out, value);
  }
  return out;
}

}  // namespace vh::base
