#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/codepage.h"
#include "objectstore/s3_storage.h"
#include "objectstore/s3_storage_names.h"

namespace vh::objectstore {
namespace {

TS3Storage StorageWithKey(const std::string& key) { return TS3Storage(key, "secret", {}); }

TEST(S3StorageNames, UniqueBucketNameIsTheKeyADashAndTheTrimmedName) {
  const TS3Storage storage = StorageWithKey("AKIAEXAMPLE");
  const std::string unique = storage.GetUniqueBucketName(" items ");
  EXPECT_EQ(unique, "AKIAEXAMPLE-items");
  EXPECT_EQ(storage.StripKeyFromBucketName(unique), "items");
}

TEST(S3StorageNames, StripRemovesEveryKeyPrefixWhateverItsCase) {
  const TS3Storage storage = StorageWithKey("AKIAEXAMPLE");
  struct Case {
    std::string name;
    std::string stripped;
  } cases[] = {
      {"akiaexample-items", "items"},
      {"AkIaExAmPlE-items", "items"},
      {"x-AKIAEXAMPLE-a-akiaexample-b", "x-a-b"},
      {"AKIAEXAMPLE", "AKIAEXAMPLE"},  // the key without its dash stays
      {"items", "items"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(storage.StripKeyFromBucketName(c.name), c.stripped) << c.name;
}

// Every byte the encoding writes as "%XX" besides control bytes and bytes from 0x7F up.
const std::set<int> kEncodedPunctuation = {0x22, 0x23, 0x25, 0x26, 0x2B, 0x2F, 0x3A, 0x3B,
                                           0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x5B, 0x5C, 0x5D,
                                           0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

TEST(S3StorageNames, EncodeStringEscapesExactlyTheListedBytes) {
  const char* hex = "0123456789ABCDEF";
  for (int byte = 0; byte < 256; ++byte) {
    // Framed by letters, so that trimming leaves blanks and control bytes in place.
    const std::string text = "a" + base::AnsiToUtf8(std::string(1, static_cast<char>(byte))) + "z";
    const bool escaped = byte <= 0x20 || byte >= 0x7F || kEncodedPunctuation.count(byte) > 0;
    const std::string middle =
        escaped ? std::string{'%', hex[byte >> 4], hex[byte & 15]} : std::string(1, static_cast<char>(byte));
    EXPECT_EQ(TS3Storage::EncodeString(text), "a" + middle + "z") << "byte " << byte;
  }
}

TEST(S3StorageNames, EncodeStringTrimsAndUsesTheWindowsCodePage) {
  struct Case {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"  two words \t", "two%20words"},
      {"\r\nline\r\n", "line"},
      {"caf\xC3\xA9", "caf%E9"},        // é is one byte in Windows-1252
      {"\xE2\x82\xAC", "%80"},          // so is the euro sign
      {"\xE6\x97\xA5", "%3F"},          // a character it lacks becomes "?"
      {"a+b=c&d", "a%2Bb%3Dc%26d"},
      {"plain-Name.1", "plain-Name.1"},  // "-" and "." are not in the list
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TS3Storage::EncodeString(c.text), c.encoded) << c.text;
}

TEST(S3StorageNames, DecodeStringReadsEveryEscapeBackWithoutTrimming) {
  struct Case {
    std::string text;
    std::string decoded;
  } cases[] = {
      {"%41%42", "AB"},
      {"a%2Fb", "a/b"},
      {"a%2fb", "a/b"},           // either case of hexadecimal digits
      {" %20 ", "   "},           // no trimming
      {"caf%E9", "caf\xC3\xA9"},  // back to UTF-8 from Windows-1252
      {"100%", "100%"},           // an incomplete escape stays as it is
      {"%4", "%4"},
      {"%G1x", "%G1x"},
      {"%%41", "%A"},
  };
  for (const Case& c : cases) EXPECT_EQ(TS3Storage::DecodeString(c.text), c.decoded) << c.text;
}

TEST(S3StorageNames, DecodeUndoesEncode) {
  for (const std::string text : {"two words", "a+b=c&d#e?f", "caf\xC3\xA9 \xE2\x82\xAC", "~_^`|"})
    EXPECT_EQ(TS3Storage::DecodeString(TS3Storage::EncodeString(text)), text);
}

TEST(S3StorageNames, PathSegmentsKeepOnlyUnreservedBytes) {
  struct Case {
    std::string text;
    bool keep_slash;
    std::string encoded;
  } cases[] = {
      {"1234_0123abcd", true, "1234_0123abcd"},
      {"AZaz09-._~", true, "AZaz09-._~"},
      {"with space", true, "with%20space"},
      {"a+b", true, "a%2Bb"},
      {"hash#tag?q=1&r", true, "hash%23tag%3Fq%3D1%26r"},
      {"100%", true, "100%25"},
      {"na\xC3\xAFve", true, "na%C3%AFve"},  // UTF-8 bytes
      {"dir/sub file", true, "dir/sub%20file"},
      {"dir/sub file", false, "dir%2Fsub%20file"},
      {"a/../b/./c", true, "a/%2E%2E/b/%2E/c"},  // no dot segment for the client to resolve
      {"..", false, "%2E%2E"},
      {"a..b/...x", true, "a..b/...x"},
  };
  for (const Case& c : cases) EXPECT_EQ(S3PercentEncode(c.text, c.keep_slash), c.encoded) << c.text;
}

TEST(S3StorageNames, ObjectPathsArePathStyle) {
  EXPECT_EQ(S3ObjectPath("vadire", "1234_ab"), "/vadire/1234_ab");
  EXPECT_EQ(S3ObjectPath("vadire", ""), "/vadire");
  EXPECT_EQ(S3ObjectPath("vadire", "", true), "/vadire/");
  EXPECT_EQ(S3ObjectPath("vadire", "a b/c"), "/vadire/a%20b/c");
}

TEST(S3StorageNames, UseSslFollowsTheConfiguredScheme) {
  S3Environment secure;
  secure.endpoint = "https://127.0.0.1:47081";
  TS3Storage tls("k", "s", secure);
  EXPECT_TRUE(tls.GetUseSSL());
  tls.SetUseSSL(false);  // the configured scheme stays
  EXPECT_TRUE(tls.GetUseSSL());

  S3Environment plain;
  plain.endpoint = "http://127.0.0.1:8080";
  TS3Storage loopback("k", "s", plain);
  EXPECT_FALSE(loopback.GetUseSSL());
  loopback.SetUseSSL(true);
  EXPECT_FALSE(loopback.GetUseSSL());
}

}  // namespace
}  // namespace vh::objectstore
