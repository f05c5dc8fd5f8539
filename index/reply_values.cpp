/*
 * Reads the raw values of the service's XML replies: lenient Base64, UTF-8 repaired byte by byte,
 * layout trimmed, and strict 64-bit decimals.
 */
#include "index/reply_values.h"

#include <charconv>

#include "base/base64.h"
#include "base/paths.h"

namespace vh::index {
namespace {

bool InBase64Alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Length of the UTF-8 sequence a lead byte announces; 0 for a byte that cannot lead one.
std::size_t SequenceLength(unsigned char lead) {
  // Continuation bytes (0x80–0xBF) and bytes from 0xF8 up fall through to 0.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

std::string DecodeBase64Leniently(std::string_view text) {
  std::string digits;
  digits.reserve(text.size() + 3);
  for (char c : text) {
    if (InBase64Alphabet(c)) digits.push_back(c);
  }
  // Example: "QUJD\nRA==" keeps "QUJDRA", is padded to "QUJDRA==" and gives "ABCD"; "QUJDR" drops
  // its lone "R" and gives "ABC".
  if (digits.size() % 4 == 1) digits.pop_back();  // six bits make no byte
  while (digits.size() % 4 != 0) digits.push_back('=');
  // Only alphabet characters and proper padding remain, so the strict decoder always accepts.
  return base::Base64Decode(digits).value_or(std::string());
}

std::string RepairUtf8(std::string_view bytes) {
  if (base::IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(bytes[i]));
    // A sequence cut short by the end of the text, or one the validator rejects, is not copied.
    if (length > 0 && i + length <= bytes.size() && base::IsValidUtf8(bytes.substr(i, length))) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      // One replacement per bad byte: "A\xC3" at the end becomes "A" and then U+FFFD.
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  return out;
}

std::string_view TrimLayout(std::string_view text) {
  constexpr std::string_view kLayout = " \t\r\n";
  const auto first = text.find_first_not_of(kLayout);
  // Text made only of layout becomes empty.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kLayout);
  return text.substr(first, last - first + 1);
}

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Covers empty text, a "+" or blanks, trailing characters ("12a"), and values that overflow 64
  // bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace vh::index
