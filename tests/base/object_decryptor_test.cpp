/*
 * Tests ObjectDecryptor, which receives an object written by EncryptFile in pieces through Feed,
 * hands decrypted bytes to a sink callback, and reports through Complete whether the object was
 * whole. ObjectOf makes real objects with one fixed file key, and Decrypted replays them in
 * fixed-size pieces, so the same object can be cut at any boundary. MD5Stream is checked to digest
 * pieces exactly like one text.
 */
#include "base/object_decryptor.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cipher.h"
#include "base/digest.h"
#include "tests/base/test_bytes.h"

namespace vh::base {
namespace {

using testing::PseudoRandomBytes;
using testing::WriteBytes;

const std::string kKey = "9e107d9d372bb6826bd81d3542a419d6";  // a file key: 32 characters

// The stored object for `plain`, as EncryptFile writes it.
std::string ObjectOf(const std::string& plain) {
  vh::test::TempDir dir;
  WriteBytes(dir.PathOf("plain"), plain);
  EncryptFile(dir.PathOf("plain"), kKey, dir.PathOf("object"), KeyType::Aes256);
  return vh::test::TempDir::ReadFile(dir.PathOf("object"));
}

// Feeds `object` in pieces of `piece` bytes; what came out, and whether the object was whole.
std::pair<std::string, bool> Decrypted(const std::string& object, std::size_t piece) {
  std::string plain;
  ObjectDecryptor decryptor(kKey, KeyType::Aes256, [&](std::string_view bytes) {
    plain.append(bytes);
    return true;
  });
  for (std::size_t at = 0; at < object.size(); at += piece)
    EXPECT_TRUE(decryptor.Feed(std::string_view(object).substr(at, piece)));
  return {plain, decryptor.Complete()};
}

TEST(ObjectDecryptor, GivesTheContentWhateverPiecesTheObjectArrivesIn) {
  // Sizes 15, 16 and 17 sit around one 16-byte block, and 100000 spans many. Pieces of 1, 7 and 8
  // bytes cut the header and blocks at odd places, while 1 << 20 feeds the whole object at once.
  for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 100000u}) {
    const std::string plain = PseudoRandomBytes(size, static_cast<unsigned>(size));
    const std::string object = ObjectOf(plain);
    for (const std::size_t piece : {1u, 7u, 8u, 16u, 4099u, 1u << 20}) {
      const auto [out, complete] = Decrypted(object, piece);
      EXPECT_TRUE(complete) << size << " bytes in pieces of " << piece;
      // EXPECT_TRUE on == keeps gtest from printing up to 100000 bytes on a failure.
      EXPECT_TRUE(out == plain) << size << " bytes in pieces of " << piece;
    }
  }
}

// What DecryptStream refuses is never reported whole.
TEST(ObjectDecryptor, AnObjectThatIsNotWholeIsNotComplete) {
  const std::string object = ObjectOf(std::string(40, 'a'));
  const struct {
    const char* name;
    std::string object;
  } cases[] = {
      {"empty", ""},
      {"part of a header", "abc"},
      {"not whole blocks", object.substr(0, object.size() - 5)},
      {"shorter than its header says", object.substr(0, object.size() - 16)},
      {"a header claiming more", std::string("\x40\0\0\0\0\0\0\0", 8) + std::string(16, 'z')},
  };
  for (const auto& c : cases) EXPECT_FALSE(Decrypted(c.object, 5).second) << c.name;
  // Blocks past the header's length are padding the format allows.
  const auto [out, complete] = Decrypted(object + std::string(16, 'p'), 5);
  EXPECT_TRUE(complete);
  EXPECT_EQ(out, std::string(40, 'a'));
}

// Once the sink returns false, that Feed and every later one return false, and Complete stays
// false.
TEST(ObjectDecryptor, ASinkThatRefusesEndsIt) {
  ObjectDecryptor decryptor(kKey, KeyType::Aes256, [](std::string_view) { return false; });
  EXPECT_FALSE(decryptor.Feed(ObjectOf("some content")));
  EXPECT_FALSE(decryptor.Feed("more"));
  EXPECT_FALSE(decryptor.Complete());
}

// An empty stream gives the empty-content digest. Thirty 333-byte pieces plus a last one of 10
// bytes must equal MD5 of all 10000 bytes, and reading the digest again must not change it.
TEST(MD5Stream, DigestsPiecesAsOneText) {
  const std::string bytes = PseudoRandomBytes(10000, 3);
  MD5Stream stream;
  EXPECT_EQ(stream.HexDigest(), kEmptyContentMD5);
  for (std::size_t at = 0; at < bytes.size(); at += 333) stream.Update(std::string_view(bytes).substr(at, 333));
  EXPECT_EQ(stream.HexDigest(), MD5Hex(bytes));
  EXPECT_EQ(stream.HexDigest(), MD5Hex(bytes)) << "asking twice changes nothing";
}

}  // namespace
}  // namespace vh::base
