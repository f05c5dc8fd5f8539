/*
 * Checks the digest helpers from base/digest.h: MD5 of bytes, of text and of files or open
 * descriptors, HMAC-SHA1, hex output and FileKeyOf. Known-answer suites are fed through each entry
 * point, so the byte, text and file paths must agree on ASCII input. MD5Text departs from MD5Hex
 * only for non-ASCII text, which it reduces to one '?' per character. File readers fall back to
 * the empty-content digest, or to no value for a descriptor, when nothing readable is there.
 */
#include "base/digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/base/test_bytes.h"

namespace vh::base {
namespace {

// An input and its expected lowercase MD5 hex; the non-ASCII test reuses the second field as the
// ASCII text the input should reduce to.
struct DigestVector {
  std::string input;
  std::string md5;
};

// RFC 1321 appendix A.5.
const DigestVector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Each input is written to its own file in a fresh folder, then hashed as bytes, as text and as a
// file; all three must give the listed digest, the empty input included.
TEST(Digest, Md5OfRfc1321SuiteFromBytesTextAndFile) {
  test::TempDir folder;
  int index = 0;
  for (const auto& v : kRfc1321) {
    const std::string path = folder.PathOf("suite" + std::to_string(index++));
    testing::WriteBytes(path, v.input);
    EXPECT_EQ(MD5Hex(v.input), v.md5) << v.input;
    EXPECT_EQ(MD5Text(v.input), v.md5) << v.input;
    EXPECT_EQ(MD5File(path), v.md5) << v.input;
  }
}

// MD5Text hashes the text as it would read with one '?' per non-ASCII character, so 'café' hashes
// like 'caf?' and the emoji counts as one character, not four bytes. The last line shows that the
// raw UTF-8 bytes give a different digest.
TEST(Digest, Md5TextCountsEachNonAsciiCharacterAsOneQuestionMark) {
  const DigestVector cases[] = {
      {"\u00E9", "?"},
      {"caf\u00E9", "caf?"},
      {"\u65E5\u672C\u8A9E", "???"},
      {"\U0001F600!", "?!"},
      {"\u20AC", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5Text(c.input), MD5Hex(c.md5)) << c.input;
  EXPECT_NE(MD5Text("\u00E9"), MD5Hex("\u00E9"));
}

// For ASCII-only text the text digest is the plain byte digest, so it equals the digest of a file
// holding the same bytes.
TEST(Digest, Md5TextEqualsMd5FileOfTheSameAsciiBytes) {
  test::TempDir folder;
  const std::string text = "L3hvbWUvdXNlci9Eb2N1bWVudHMvcmVwb3J0LnR4dA==";
  testing::WriteBytes(folder.PathOf("text"), text);
  EXPECT_EQ(MD5Text(text), MD5File(folder.PathOf("text")));
}

TEST(Digest, Md5FileStreamsAcrossReadChunks) {
  test::TempDir folder;
  // Past several 1 MiB reads, ending in a partial one.
  const std::string content = testing::PseudoRandomBytes((3 << 20) + 5, 7);
  testing::WriteBytes(folder.PathOf("big"), content);
  // Compared with MD5Hex of the same bytes in memory, so any byte lost or repeated at a read
  // boundary changes the digest.
  EXPECT_EQ(MD5File(folder.PathOf("big")), MD5Hex(content));
}

// A missing path, a folder and a FIFO all give kEmptyContentMD5, which the last line pins to the
// digest of no bytes. By digest alone, an unreadable path therefore looks like an empty file.
TEST(Digest, Md5FileOfWhatCannotBeReadIsTheEmptyContentDigest) {
  test::TempDir folder;
  ASSERT_EQ(::mkfifo(folder.PathOf("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.PathOf("dir").c_str(), 0700), 0);
  // A FIFO must neither block the open nor be hashed as content.
  for (const std::string& path : {folder.PathOf("missing"), folder.PathOf("dir"), folder.PathOf("fifo")}) {
    EXPECT_EQ(MD5File(path), kEmptyContentMD5) << path;
  }
  EXPECT_EQ(kEmptyContentMD5, MD5Hex(""));
}

// The descriptor is left at end of file, yet both calls hash the whole content, so MD5OfOpenFile
// reads from offset 0 and not from the current position. A directory descriptor gives std::nullopt
// rather than the empty digest.
TEST(Digest, Md5OfAnOpenFileReadsItFromTheStartWhateverItsPosition) {
  test::TempDir folder;
  const std::string content = testing::PseudoRandomBytes((1 << 20) + 3, 5);
  testing::WriteBytes(folder.PathOf("file"), content);
  ASSERT_EQ(::mkdir(folder.PathOf("dir").c_str(), 0700), 0);
  const int file = ::open(folder.PathOf("file").c_str(), O_RDONLY | O_CLOEXEC);
  const int dir = ::open(folder.PathOf("dir").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_GE(dir, 0);
  ASSERT_GT(::lseek(file, 0, SEEK_END), 0);
  EXPECT_EQ(MD5OfOpenFile(file), MD5Hex(content));
  EXPECT_EQ(MD5OfOpenFile(file), MD5Hex(content));  // and again, from the same descriptor
  EXPECT_EQ(MD5OfOpenFile(dir), std::nullopt);
  ::close(file);
  ::close(dir);
}

// A key, the data, and the expected 20-byte MAC as lowercase hex.
struct HmacVector {
  std::string key;
  std::string data;
  std::string mac_hex;
};

// The cases cover short keys, 80-byte keys longer than the 64-byte SHA-1 block, and data over one
// block; every MAC must be the full 20 bytes, including the case whose data names truncation.
TEST(Digest, HmacSha1OfRfc2202Cases) {
  std::string key4;
  // key4 is the bytes 1 through 25.
  for (char b = 1; b <= 25; ++b) key4 += b;
  const HmacVector cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {key4, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto& c : cases) {
    const std::string mac = HmacSha1(c.key, c.data);
    EXPECT_EQ(mac.size(), 20u);
    EXPECT_EQ(HexLower(mac), c.mac_hex) << c.data;
  }
}

// Each byte gives two digits with a leading zero kept, so 0x00 gives 00 and 0x0f gives 0f; the two
// functions differ only in the case of a-f.
TEST(Digest, HexWritesTwoDigitsPerByte) {
  const std::string bytes("\x00\x0f\xa5\xff", 4);
  EXPECT_EQ(HexLower(bytes), "000fa5ff");
  EXPECT_EQ(HexUpper(bytes), "000FA5FF");
  EXPECT_EQ(HexLower(""), "");
}

// FileKeyOf converts the name to code-page bytes, Base64-encodes them and returns the lowercase
// MD5 hex of that Base64 text; characters the code page lacks become '?' first.
TEST(Digest, FileKeyIsMd5OfBase64OfWindows1252Name) {
  const DigestVector cases[] = {
      {"abc", "f4c0128178a6a21b7a3dd76729725d91"},           // Base64 "YWJj"
      {"Jos\u00E9", "e8075bf8efac3ef33a283eaeefa819c5"},     // bytes "Jos\xE9", "Sm9z6Q=="
      {"Mich\u20ACl", "70221070456aa5cbb9753fb70023e825"},   // euro is byte 0x80, "TWljaIBs"
      {"\u65E5\u672C", "046981c644c501212e68a92eb6abadc8"},  // "??", "Pz8="
  };
  for (const auto& c : cases) EXPECT_EQ(FileKeyOf(c.input), c.md5) << c.input;
}

}  // namespace
}  // namespace vh::base
