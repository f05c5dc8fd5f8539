/*
 * Checks the AES helpers from base/cipher.h against known answers and against each other. It
 * covers raw ECB block encryption and decryption, PrepareKey cutting or zero-padding key text to
 * the key size, EncryptHex turning text into uppercase hex through the code page, and DecryptHex
 * reading hex back into bytes that keep the last block's zero padding. Several tests tie these
 * layers together, for example EncryptHex equalling HexUpper of EncryptBlocksEcb under the padded
 * key. A change to any one layer therefore shows up as a mismatch with the others.
 */
#include "base/cipher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "base/codepage.h"
#include "base/digest.h"

namespace vh::base {
namespace {

// Casts each int to char, so values above 0x7F land as raw bytes; {0x00, 0xff} gives a two-byte
// string whose second byte is 0xFF.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

// Returns the bytes 0, 1, ..., count-1; Sequence(16) is the 16-byte key 00 01 ... 0F used with the
// AES-128 vector.
std::string Sequence(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(i);
  return out;
}

// One known-answer case: the key size, the raw key bytes and the expected ciphertext of kFipsPlain
// as uppercase hex, the form HexUpper writes.
struct FipsVector {
  KeyType type;
  std::string key;
  std::string cipher_hex;
};

// FIPS-197 appendix C: plaintext 00112233...ff, key 000102... of the key size.
const std::string kFipsPlain = Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                      0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff});
// Each key is exactly the size of its type, so PrepareKey has nothing to cut or pad and must
// return it unchanged.
const FipsVector kFips197[] = {
    {KeyType::Aes128, Sequence(16), "69C4E0D86A7B0430D8CDB78070B4C55A"},
    {KeyType::Aes192, Sequence(24), "DDA97CA4864CDFE06EAF70A0EC0D7191"},
    {KeyType::Aes256, Sequence(32), "8EA2B7CA516745BFEAFC49904B496089"},
};

// The raw layer takes the key bytes directly; the plaintext is one 16-byte block, so each expected
// ciphertext is 32 hex digits, and decrypting must give the plaintext back.
TEST(Cipher, Fips197VectorsThroughRawBlocks) {
  for (const auto& v : kFips197) {
    const std::string blocks = EncryptBlocksEcb(v.key, kFipsPlain);
    EXPECT_EQ(HexUpper(blocks), v.cipher_hex);
    EXPECT_EQ(DecryptBlocksEcb(v.key, blocks), kFipsPlain);
  }
}

TEST(Cipher, Fips197VectorsThroughKeyTextAndHexText) {
  // Bytes 00-1F are control characters, valid as text; the plaintext's upper half goes through
  // the code page, which maps every byte back to itself.
  const std::string plain_text = base::AnsiToUtf8(kFipsPlain);
  // These results must match the raw-block test's; DecryptHex returns code-page bytes, which is
  // why it is compared with kFipsPlain rather than plain_text.
  for (const auto& v : kFips197) {
    EXPECT_EQ(PrepareKey(v.key, v.type), v.key);
    EXPECT_EQ(EncryptHex(plain_text, v.key, v.type), v.cipher_hex);
    EXPECT_EQ(DecryptHex(v.cipher_hex, v.key, v.type), kFipsPlain);
  }
}

// PrepareKey converts to code-page bytes, then keeps the first 16, 24 or 32 or appends zero bytes
// up to that size. In the last case the euro sign becomes one byte, the CJK character one '?', and
// those six bytes get ten zeros to reach 16.
TEST(Cipher, KeyTextIsCutOrZeroPaddedToTheKeySize) {
  struct Case {
    std::string text;
    KeyType type;
    std::string bytes;
  };
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  const Case cases[] = {
      {forty, KeyType::Aes256, forty.substr(0, 32)},
      {forty, KeyType::Aes192, forty.substr(0, 24)},
      {forty, KeyType::Aes128, forty.substr(0, 16)},
      {"0123456789", KeyType::Aes256, "0123456789" + std::string(22, '\0')},
      {"0123456789", KeyType::Aes128, "0123456789" + std::string(6, '\0')},
      {"", KeyType::Aes192, std::string(24, '\0')},
      {"\u20ACuro \u65E5", KeyType::Aes128, "\x80uro ?" + std::string(10, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareKey(c.text, c.type), c.bytes) << c.text;
}

// The same cut-and-pad rule seen from encryption: 40 characters encrypt like their first 32 but
// not like their first 31, and 10 characters encrypt like themselves plus 22 zero bytes. The last
// check shows EncryptHex is HexUpper of raw ECB under the padded key.
TEST(Cipher, LongKeysUseTheirFirst32AndShortKeysArePaddedWithZeros) {
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  const std::string ten = "0123456789";
  const std::string text = "secret proxy password";
  EXPECT_EQ(EncryptHex(text, forty, KeyType::Aes256), EncryptHex(text, forty.substr(0, 32), KeyType::Aes256));
  EXPECT_NE(EncryptHex(text, forty, KeyType::Aes256), EncryptHex(text, forty.substr(0, 31), KeyType::Aes256));
  EXPECT_EQ(EncryptHex(text, ten, KeyType::Aes256),
            EncryptHex(text, ten + std::string(22, '\0'), KeyType::Aes256));
  EXPECT_EQ(EncryptHex(text, ten, KeyType::Aes256),
            HexUpper(EncryptBlocksEcb(ten + std::string(22, '\0'), text)));
}

// Length is 32 digits per started 16-byte block: n = 17 gives (17 + 15) / 16 = 2 blocks, so 64
// digits, and n = 0 gives an empty string.
TEST(Cipher, EncryptHexWrites32UppercaseDigitsPerStartedBlock) {
  for (const std::size_t n : {0u, 1u, 5u, 15u, 16u, 17u, 33u}) {
    const std::string hex = EncryptHex(std::string(n, 'x'), "ABCD1234", KeyType::Aes128);
    EXPECT_EQ(hex.size(), 32 * ((n + 15) / 16)) << n;
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
  }
  // Size counts code-page bytes: the euro sign is one byte.
  EXPECT_EQ(EncryptHex(std::string(15, 'x') + "\u20AC", "k", KeyType::Aes128).size(), 32u);
}

// The last block is zero-filled on encryption, so 5 bytes decrypt to 16, the text plus 11 zeros;
// TrimZeroPadding removes them afterwards.
TEST(Cipher, DecryptHexKeepsTheZeroPaddingOfTheLastBlock) {
  const std::string hex = EncryptHex("abcde", "0A1B2C3D", KeyType::Aes128);
  EXPECT_EQ(DecryptHex(hex, "0A1B2C3D", KeyType::Aes128), "abcde" + std::string(11, '\0'));
  EXPECT_EQ(TrimZeroPadding(DecryptHex(hex, "0A1B2C3D", KeyType::Aes128)), "abcde");
}

// Either digit case is read, and reading stops at the first non-hex character, dropping any
// partial block that follows. An extra 'A' or ten more digits make less than a block, and a 'G'
// after one digit ends the next group early.
TEST(Cipher, DecryptHexReadsDigitsUpToTheFirstOtherCharacter) {
  const std::string key = "0A1B2C3D";
  const std::string hex = EncryptHex("proxy.example.org:8080", key, KeyType::Aes128);
  const std::string expected = DecryptHex(hex, key, KeyType::Aes128);
  std::string lower = hex;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& variant : {lower, hex + "\r\n", hex + "Zjunk", hex + "A", hex + "0011223344",
                                     hex + "0G112233445566778899AABBCCDDEEFF"}) {
    EXPECT_EQ(DecryptHex(variant, key, KeyType::Aes128), expected) << variant;
  }
  // An 'x' after the first 32 digits stops reading there, so only the first block, 16 bytes, comes
  // back.
  EXPECT_EQ(DecryptHex(hex.substr(0, 32) + "x" + hex.substr(32), key, KeyType::Aes128),
            expected.substr(0, 16));
  EXPECT_EQ(DecryptHex("", key, KeyType::Aes128), "");
}

TEST(Cipher, EncryptedStringsRoundTripThroughTheCodePage) {
  struct Case {
    std::string text;
    std::string back;
  };
  const Case cases[] = {
      {"Gr\u00FC\u00DFe \u20AC 100", "Gr\u00FC\u00DFe \u20AC 100"},
      {"\u65E5\u672C", "??"},
      {"exactly sixteen!", "exactly sixteen!"},
  };
  for (const auto& type : {KeyType::Aes128, KeyType::Aes192, KeyType::Aes256}) {
    for (const auto& c : cases) {
      const std::string hex = EncryptHex(c.text, "C0FFEE42", type);
      EXPECT_EQ(base::AnsiToUtf8(TrimZeroPadding(DecryptHex(hex, "C0FFEE42", type))), c.back);
      EXPECT_NE(TrimZeroPadding(DecryptHex(hex, "C0FFEE43", type)), base::Utf8ToAnsi(c.back));
    }
  }
}

// A 20-byte key, no AES key size, and 17 ciphertext bytes, not whole blocks, both throw
// std::invalid_argument. Encryption instead zero-fills a partial last block, so "x" encrypts like
// x plus 15 zeros, and empty input gives empty output.
TEST(Cipher, RawBlocksRefuseBadKeySizesAndPartialBlocks) {
  EXPECT_THROW(EncryptBlocksEcb(std::string(20, 'k'), "x"), std::invalid_argument);
  EXPECT_THROW(DecryptBlocksEcb(std::string(16, 'k'), std::string(17, 'x')), std::invalid_argument);
  EXPECT_EQ(EncryptBlocksEcb(std::string(16, 'k'), "").size(), 0u);
  EXPECT_EQ(EncryptBlocksEcb(std::string(16, 'k'), "x"),
            EncryptBlocksEcb(std::string(16, 'k'), std::string("x") + std::string(15, '\0')));
}

// Only the final run of zero bytes goes: interior zeros stay, all zeros give an empty string, and
// text without zeros is unchanged. The s suffix keeps the embedded zeros in the literals.
TEST(Cipher, TrimZeroPaddingDropsOnlyTrailingZeros) {
  using namespace std::string_literals;
  EXPECT_EQ(TrimZeroPadding("a\0b\0\0"s), "a\0b"s);
  EXPECT_EQ(TrimZeroPadding(std::string(16, '\0')), "");
  EXPECT_EQ(TrimZeroPadding("abc"), "abc");
}

}  // namespace
}  // namespace vh::base
