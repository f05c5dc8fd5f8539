#include "base/base64.h"

#include <openssl/evp.h>

#include <climits>

namespace vh::base {
namespace {

bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  if (bytes.empty()) return out;
  // EVP_EncodeBlock takes an int length; encode in slices of whole 3-byte groups.
  constexpr std::size_t kSlice = 3 * (1 << 20);
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t pos = 0; pos < bytes.size(); pos += kSlice) {
    const std::string_view slice = bytes.substr(pos, kSlice);
    const std::size_t start = out.size();
    out.resize(start + (slice.size() + 2) / 3 * 4 + 1);  // EVP adds a NUL
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                        reinterpret_cast<const unsigned char*>(slice.data()),
                        static_cast<int>(slice.size()));
    out.resize(start + static_cast<std::size_t>(written));
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0 || text.size() > INT_MAX) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // EVP_DecodeBlock reads "=" as a zero digit anywhere and skips outer white space, so the
  // text is checked here first.
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    if (!IsAlphabet(text[i])) return std::nullopt;
  }
  std::string out(text.size() / 4 * 3, '\0');
  if (out.empty()) return out;
  const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (decoded < 0 || static_cast<std::size_t>(decoded) != out.size()) return std::nullopt;
  out.resize(out.size() - padding);  // EVP counts the padding as decoded zero bytes
  return out;
}

}  // namespace vh::base
