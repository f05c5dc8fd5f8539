/*
 * Turns the requested number of random bytes into lower-case hex text, two digits per byte, so 16
 * bytes give 32 characters and 0 bytes give an empty text.
 */
#include "base/random_text.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vh::base {

std::string RandomHexText(std::size_t bytes) {
  std::vector<std::uint8_t> random(bytes);
  std::size_t filled = 0;
  while (filled < random.size()) {
    // Short reads and interruptions by a signal are retried until every byte is filled.
    const ssize_t got = getrandom(random.data() + filled, random.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes * 2);
  for (const std::uint8_t b : random) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

}  // namespace vh::base
