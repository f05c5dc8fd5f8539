#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vh::base {

// AES key size chosen by the callers; the values are part of the stored formats.
enum class KeyType { Aes128 = 0, Aes192 = 1, Aes256 = 2 };

inline constexpr std::string_view kDestNotCreated = "Dest stream not created.";
inline constexpr std::string_view kEncryptStreamError = "Encrypt stream error.";
inline constexpr std::string_view kDecryptStreamError = "Decrypt stream error.";

// Raised by the stream operations; what() is exactly one of the three texts above.
class CipherError : public std::runtime_error {
 public:
  explicit CipherError(std::string_view message) : std::runtime_error(std::string(message)) {}
};

// Key bytes for a key text: its Windows-1252 bytes, cut or zero-padded to 16, 24 or 32 bytes.
std::string PrepareKey(std::string_view key_text, KeyType type);

// AES in ECB mode under raw key bytes (16, 24 or 32 of them; anything else throws
// std::invalid_argument). Encryption zero-pads a final short block; decryption takes whole
// blocks only and keeps the padding.
std::string EncryptBlocksEcb(std::string_view key_bytes, std::string_view plain);
std::string DecryptBlocksEcb(std::string_view key_bytes, std::string_view blocks);

// Encrypted object: the plain length as 8 bytes little-endian, then the content in ECB blocks,
// the last one zero-padded. The source (a regular file) is read from offset 0 whatever its
// position; the object is written at the destination's current position. Memory use does not
// depend on the size. A negative dest_fd raises kDestNotCreated; any other failure
// kEncryptStreamError.
void EncryptStream(int source_fd, std::string_view key, int dest_fd, KeyType type);

// Writes the plain content of the object in `source_fd` at the destination's current position
// P, then cuts the destination to P + length and sets its position back to P. An object whose
// body is not whole blocks, or shorter than its header claims, is refused before anything is
// written. A negative dest_fd raises kDestNotCreated; any other failure kDecryptStreamError.
void DecryptStream(int source_fd, std::string_view key, int dest_fd, KeyType type);

// The same by path. The destination is created (or emptied) with mode 0600 and removed again
// when the operation fails; a destination that cannot be created, or that is the source file
// itself, raises kDestNotCreated and is left alone.
void EncryptFile(const std::string& source, std::string_view key, const std::string& dest,
                 KeyType type);
void DecryptFile(const std::string& source, std::string_view key, const std::string& dest,
                 KeyType type);
// EncryptFile for a source already open at `source_fd` (left open), read from its start.
void EncryptFile(int source_fd, std::string_view key, const std::string& dest, KeyType type);

// Encrypted string: the text's Windows-1252 bytes in zero-padded ECB blocks as UPPERCASE
// hexadecimal, 32 characters per started block of 16 bytes; an empty text gives "".
std::string EncryptHex(std::string_view utf8_text, std::string_view key, KeyType type);

// The decrypted Windows-1252 bytes, zero padding kept. Digits of either case are read up to the
// first character that is not one; an odd final digit and a final partial block are ignored.
std::string DecryptHex(std::string_view hex, std::string_view key, KeyType type);

// Drops the zero bytes that padded the last block.
std::string TrimZeroPadding(std::string bytes);

}  // namespace vh::base
