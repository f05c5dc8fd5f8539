/*
 * Makes new object-store key pairs from OpenSSL's random source: the public key is random text
 * over upper-case letters and digits, and the private key is Base64 of random bytes.
 */
#include "service/storage_keys.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <string_view>

#include "base/base64.h"

namespace vh::service {
namespace {

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("no random bytes");
  return bytes;
}

// Each character uniformly from the alphabet: bytes that would bias it are drawn again.
std::string RandomText(std::string_view alphabet, std::size_t length) {
  // With 36 letters and digits the limit is 256 - 256 % 36 = 252, so bytes 252 to 255 are dropped
  // and each character is equally likely.
  const unsigned limit = 256 - 256 % alphabet.size();
  std::string text;
  while (text.size() < length) {
    for (unsigned char b : RandomBytes(length)) {
      if (b < limit && text.size() < length) text += alphabet[b % alphabet.size()];
    }
  }
  return text;
}

}  // namespace

StorageKeyPair NewStorageKeyPair() {
  return {RandomText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 20),
          base::Base64Encode(RandomBytes(30))};
}

}  // namespace vh::service
