/*
 * Builds AES keys from key text and runs zero-padded ECB over byte strings. The same code serves
 * the uppercase hexadecimal string format. Each transform makes its own AesEcb context, and every
 * failure surfaces as an exception.
 */
#include "base/cipher.h"

#include <stdexcept>

#include "base/codepage.h"
#include "base/aes_ecb.h"
#include "base/digest.h"

namespace vh::base {
namespace {

std::size_t KeySizeOf(KeyType type) {
  switch (type) {
    case KeyType::Aes128: return 16;
    case KeyType::Aes192: return 24;
    case KeyType::Aes256: return 32;
  }
  // Reached only for a value outside the three enumerators.
  throw std::invalid_argument("unknown key type");
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes of the leading run of hexadecimal digit pairs.
std::string ParseHexPrefix(std::string_view hex) {
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  // For "0aFZ12" the pair "0a" gives one byte, then 'Z' stops the scan, so the later "12" is never
  // read.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = HexDigitValue(hex[i]);
    const int low = HexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) break;
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

std::string TransformBlocks(std::string_view key_bytes, std::string bytes,
                            AesEcb::Direction direction) {
  AesEcb aes(key_bytes, direction);
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  if (!aes.Transform(data, data, bytes.size())) throw std::runtime_error("AES transform failed");
  return bytes;
}

}  // namespace

std::string PrepareKey(std::string_view key_text, KeyType type) {
  std::string key = base::Utf8ToAnsi(key_text);
  // A 5-byte text under Aes128 becomes those 5 bytes plus 11 zeros. A 40-byte text is cut to 16.
  key.resize(KeySizeOf(type), '\0');
  return key;
}

std::string EncryptBlocksEcb(std::string_view key_bytes, std::string_view plain) {
  std::string padded(plain);
  // 17 bytes become 32. Empty input stays empty, and Transform then runs no slice and succeeds.
  padded.resize(RoundUpToBlock(plain.size()), '\0');
  return TransformBlocks(key_bytes, std::move(padded), AesEcb::Direction::kEncrypt);
}

std::string DecryptBlocksEcb(std::string_view key_bytes, std::string_view blocks) {
  if (blocks.size() % AesEcb::kBlockSize != 0) {
    throw std::invalid_argument("ECB input must be whole blocks");
  }
  return TransformBlocks(key_bytes, std::string(blocks), AesEcb::Direction::kDecrypt);
}

std::string EncryptHex(std::string_view utf8_text, std::string_view key, KeyType type) {
  return HexUpper(EncryptBlocksEcb(PrepareKey(key, type), base::Utf8ToAnsi(utf8_text)));
}

std::string DecryptHex(std::string_view hex, std::string_view key, KeyType type) {
  std::string blocks = ParseHexPrefix(hex);
  // 40 digits give 20 bytes, cut to 16, so DecryptBlocksEcb never sees a partial block and does
  // not throw.
  blocks.resize(blocks.size() / AesEcb::kBlockSize * AesEcb::kBlockSize);
  return DecryptBlocksEcb(PrepareKey(key, type), blocks);
}

std::string TrimZeroPadding(std::string bytes) {
  // Any zero bytes that really ended the content are dropped too. Input that is empty or all zeros
  // becomes empty.
  const std::size_t end = bytes.find_last_not_of('\0');
  bytes.resize(end == std::string::npos ? 0 : end + 1);
  return bytes;
}

}  // namespace vh::base
