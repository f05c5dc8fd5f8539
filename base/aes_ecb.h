#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace vh::base {

// One AES-ECB context without padding, for whole blocks. Throws std::invalid_argument for a
// key that is not 16, 24 or 32 bytes and std::runtime_error when OpenSSL cannot set it up.
class AesEcb {
 public:
  enum class Direction { kEncrypt, kDecrypt };

  static constexpr std::size_t kBlockSize = 16;

  AesEcb(std::string_view key_bytes, Direction direction);

  // Transforms `length` bytes, a multiple of kBlockSize; `in` may equal `out`.
  bool Transform(const unsigned char* in, unsigned char* out, std::size_t length);

 private:
  struct Free {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
  };
  std::unique_ptr<EVP_CIPHER_CTX, Free> ctx_;
};

// Length rounded up to whole blocks.
constexpr std::size_t RoundUpToBlock(std::size_t length) {
  return (length + AesEcb::kBlockSize - 1) / AesEcb::kBlockSize * AesEcb::kBlockSize;
}

}  // namespace vh::base
