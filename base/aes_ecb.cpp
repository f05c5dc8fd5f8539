/*
 * Wraps one OpenSSL EVP context for AES in ECB mode. The constructor picks the cipher from the key
 * length and fixes the direction. Transform then pushes whole blocks through EVP_CipherUpdate in
 * int-sized slices, and no final call is ever made.
 */
#include "base/aes_ecb.h"

#include <algorithm>
#include <stdexcept>

namespace vh::base {
namespace {

const EVP_CIPHER* CipherForKeySize(std::size_t size) {
  switch (size) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    // A 20-byte key, for example, throws before the context is touched.
    default: throw std::invalid_argument("AES key must be 16, 24 or 32 bytes");
  }
}

}  // namespace

AesEcb::AesEcb(std::string_view key_bytes, Direction direction) : ctx_(EVP_CIPHER_CTX_new()) {
  const EVP_CIPHER* cipher = CipherForKeySize(key_bytes.size());
  if (!ctx_ ||
      EVP_CipherInit_ex(ctx_.get(), cipher, nullptr,
                        reinterpret_cast<const unsigned char*>(key_bytes.data()), nullptr,
                        direction == Direction::kEncrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx_.get(), 0) != 1) {
    throw std::runtime_error("AES context setup failed");
  }
}

bool AesEcb::Transform(const unsigned char* in, unsigned char* out, std::size_t length) {
  // A length such as 20 is refused before any byte is written.
  if (length % kBlockSize != 0) return false;
  // EVP takes int lengths.
  constexpr std::size_t kMaxSlice = std::size_t{1} << 30;
  for (std::size_t done = 0; done < length;) {
    const std::size_t slice = std::min(kMaxSlice, length - done);
    int produced = 0;
    if (EVP_CipherUpdate(ctx_.get(), out + done, &produced, in + done, static_cast<int>(slice)) != 1 ||
        static_cast<std::size_t>(produced) != slice) {
      return false;
    }
    done += slice;
  }
  return true;
}

}  // namespace vh::base
