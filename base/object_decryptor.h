#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/aes_ecb.h"
#include "base/cipher.h"

namespace vh::base {

// Decrypts a stored object (the format DecryptStream reads) as its bytes arrive, so a download
// needs no second copy of itself: the plain content is handed to `out` piece by piece, in order,
// without the padding of the last block. Memory use does not depend on the object's size.
class ObjectDecryptor {
 public:
  // Receives plain bytes; returning false ends the decryption (Feed then fails).
  using PlainSink = std::function<bool(std::string_view plain)>;

  ObjectDecryptor(std::string_view key, KeyType type, PlainSink out);

  // False once `out` has refused a piece.
  bool Feed(std::string_view bytes);
  // True when what arrived is a whole object: a header, whole blocks, and at least as many of
  // them as the header's length needs. Only then has `out` seen all of the content.
  bool Complete() const;

 private:
  bool DecryptBlocks(unsigned char* blocks, std::size_t length);

  AesEcb aes_;
  PlainSink out_;
  std::string header_;
  std::string partial_block_;  // bytes of a block still incomplete
  std::uint64_t length_ = 0;   // the plain length the header gives
  std::uint64_t handed_out_ = 0;
  bool refused_ = false;
};

}  // namespace vh::base
