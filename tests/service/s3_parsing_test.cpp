// The object store's readers of outside input: dates, request targets, names, copy sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/s3_dates.h"
#include "service/s3_names.h"
#include "service/s3_xml.h"

namespace vh::service {
namespace {

// Every text names the same instant; a numeric zone is taken off the local time, so 03:36:42 +0800
// on the 28th gives 19:36:42 on the 27th, and 14:06:42 -0530 plus five and a half hours gives the
// same.
TEST(S3Dates, ReadsNumericAndNamedZones) {
  // 2007-03-27 19:36:42 UTC
  constexpr std::time_t kWhen = 1175024202;
  struct Case {
    const char* text;
    std::time_t expected;
  } cases[] = {
      {"Tue, 27 Mar 2007 19:36:42 GMT", kWhen},
      {"Tue, 27 Mar 2007 19:36:42 UTC", kWhen},
      {"Tue, 27 Mar 2007 19:36:42 Z", kWhen},
      {"Tue, 27 Mar 2007 19:36:42 +0000", kWhen},
      {"Wed, 28 Mar 2007 03:36:42 +0800", kWhen},
      {"Tue, 27 Mar 2007 14:06:42 -0530", kWhen},
      {"27 Mar 2007 19:36:42 GMT", kWhen},                      // the day name is optional
      {"Tue, 06 Mar 2007 19:36:42 +0000", kWhen - 21 * 86400},  // s3cmd's two-digit day
  };
  for (const Case& c : cases) {
    // Reset to zero for each case, so a parser that returns true without writing gives a mismatch,
    // since no expected value is zero.
    std::time_t parsed = 0;
    EXPECT_TRUE(ParseS3Date(c.text, parsed)) << c.text;
    EXPECT_EQ(parsed, c.expected) << c.text;
  }
}

// Refused: an empty text, a missing zone, the named zone CET, an unknown month, hour 25, trailing
// words after the zone, and the compact form with no separators.
TEST(S3Dates, RefusesMalformedDates) {
  for (const char* text :
       {"", "yesterday", "Tue, 27 Mar 2007 19:36:42", "Tue, 27 Mar 2007 19:36:42 CET",
        "Tue, 27 Foo 2007 19:36:42 GMT", "Tue, 27 Mar 2007 25:36:42 GMT",
        "Tue, 27 Mar 2007 19:36:42 GMT trailing", "20070327T193642Z"}) {
    std::time_t parsed = 0;
    EXPECT_FALSE(ParseS3Date(text, parsed)) << text;
  }
}

// Both forms show the same instant, the ISO one with milliseconds, and HttpDateText's output must
// parse back to the very second it came from.
TEST(S3Dates, WritesHttpAndIsoForms) {
  EXPECT_EQ(HttpDateText(1175024202), "Tue, 27 Mar 2007 19:36:42 GMT");
  EXPECT_EQ(IsoDateText(1175024202), "2007-03-27T19:36:42.000Z");
  std::time_t back = 0;
  ASSERT_TRUE(ParseS3Date(HttpDateText(1175024202), back));
  EXPECT_EQ(back, 1175024202);
}

// The target is split at '?' into raw path and raw query; the first path segment is the bucket and
// the rest is percent-decoded into the key. '+' stays '+', %2F becomes '/', so "..%2F..%2Fx" gives
// the same key as "../../x". Dot segments are kept, not resolved, and %00 yields a real NUL byte,
// hence the three-byte string.
TEST(S3Names, SplitsAndDecodesTargets) {
  struct Case {
    const char* target;
    const char* raw_path;
    const char* raw_query;
    std::string bucket;
    std::string key;
  } cases[] = {
      {"/", "/", "", "", ""},
      {"/bucket", "/bucket", "", "bucket", ""},
      {"/bucket/", "/bucket/", "", "bucket", ""},
      {"/bucket?prefix=12_", "/bucket", "prefix=12_", "bucket", ""},
      {"/bucket/?location", "/bucket/", "location", "bucket", ""},
      {"/vadire/12_abc", "/vadire/12_abc", "", "vadire", "12_abc"},
      {"/b/a%20b/%C3%A9+c", "/b/a%20b/%C3%A9+c", "", "b", "a b/\xC3\xA9+c"},
      {"/b/../../x", "/b/../../x", "", "b", "../../x"},
      {"/b/..%2F..%2Fx?acl", "/b/..%2F..%2Fx", "acl", "b", "../../x"},
      {"/b/a%00b", "/b/a%00b", "", "b", std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    auto parsed = ParseS3Target(c.target);
    ASSERT_TRUE(parsed) << c.target;
    EXPECT_EQ(parsed->raw_path, c.raw_path) << c.target;
    EXPECT_EQ(parsed->raw_query, c.raw_query) << c.target;
    EXPECT_EQ(parsed->bucket, c.bucket) << c.target;
    EXPECT_EQ(parsed->key, c.key) << c.target;
  }
  // Refused: empty, no leading '/', an absolute URL, and percent escapes that are cut short or not
  // hex, including one in the bucket segment.
  for (const char* bad : {"", "bucket/key", "https://host/b/k", "/b/%", "/b/%4", "/b/%zz", "/%2/k"})
    EXPECT_FALSE(ParseS3Target(bad)) << bad;
}

// The accepted names use lower-case letters, digits, dots and hyphens, from 3 to 63 characters;
// the refused ones cover too short, dots only, a leading dot, a trailing hyphen, upper case,
// underscore, slash, space, '%' and 64 characters.
TEST(S3Names, BucketNamesAreThreeToSixtyThreeSafeCharacters) {
  using Names = std::vector<std::string>;
  for (const std::string& good : Names{"vadire", "abc", "my.bucket-1", "0ab", std::string(63, 'a')})
    EXPECT_TRUE(ValidBucketName(good)) << good;
  for (const std::string& bad : Names{"", "ab", "..", "...", ".abc", "abc-", "Abc",
                                      "vadire_Recycle", "a/b", "a b", "a%2e", std::string(64, 'a')})
    EXPECT_FALSE(ValidBucketName(bad)) << bad;
}

// The header is read as already decoded: the leading '/' is optional, the first segment is the
// bucket, and the rest, %41 and ?x included, is key text unchanged. Empty, bucket-only, empty-key
// and empty-bucket values are refused.
TEST(S3Names, ReadsCopySourcesAsTheLibraryDecodedThem) {
  struct Case {
    const char* header;
    const char* bucket;
    const char* key;
  } cases[] = {
      {"/vadire/12_abc", "vadire", "12_abc"},
      {"vadire/12_abc", "vadire", "12_abc"},
      {"/b/dir/a b%41?x", "b", "dir/a b%41?x"},  // already decoded: nothing is decoded twice
  };
  for (const Case& c : cases) {
    auto parsed = ParseCopySource(c.header);
    ASSERT_TRUE(parsed) << c.header;
    EXPECT_EQ(parsed->bucket, c.bucket);
    EXPECT_EQ(parsed->key, c.key);
  }
  for (const char* bad : {"", "/", "/vadire", "/vadire/", "//k"})
    EXPECT_FALSE(ParseCopySource(bad)) << bad;
}

// With true, '/' stays literal, and with false it becomes %2F; ~-_. pass through, while space,
// '%', '+' and each UTF-8 byte are encoded in upper-case hex.
TEST(S3Names, UriEncodesAsS3Clients) {
  EXPECT_EQ(S3UriEncode("/b/dir/a b\xC3\xA9%~-_.+", true), "/b/dir/a%20b%C3%A9%25~-_.%2B");
  EXPECT_EQ(S3UriEncode("a/b", false), "a%2Fb");
}

// Space, newline and '%' are percent-encoded, as are UTF-8 bytes, so a key cannot split or forge a
// log line.
TEST(S3Names, LoggableKeysHoldNoControlCharacters) {
  EXPECT_EQ(LoggableKey("12_abc/d.e"), "12_abc/d.e");
  EXPECT_EQ(LoggableKey("a b\nc%\xC3\xA9"), "a%20b%0Ac%25%C3%A9");
}

// A control character becomes a hex character reference without leading zeros, \x01 giving &#x1;;
// S3ErrorXml escapes the message and the resource alike.
TEST(S3Xml, EscapesMarkupAndControlCharacters) {
  EXPECT_EQ(XmlEscape("a<b>&\"c'\x01"), "a&lt;b&gt;&amp;&quot;c&apos;&#x1;");
  const std::string error = S3ErrorXml("NoSuchKey", "gone <now>", "/b/k&");
  EXPECT_NE(error.find("<Error><Code>NoSuchKey</Code><Message>gone &lt;now&gt;</Message>"
                       "<Resource>/b/k&amp;</Resource></Error>"),
            std::string::npos);
}

// With IsTruncated true, the last entry's key is expected as NextMarker; the ETag is wrapped in
// escaped quotes and the time uses IsoDateText's form.
TEST(S3Xml, ListingCarriesEveryField) {
  XmlListing listing{"vadire",
                     "12_",
                     "12_a",
                     2,
                     true,
                     12,
                     {{"12_b", 1175024202, "0cc175b9c0f1b6a831c399e269772661", 1}}};
  const std::string xml = ListBucketXml(listing);
  for (const char* part :
       {"<Name>vadire</Name>", "<Prefix>12_</Prefix>", "<Marker>12_a</Marker>",
        "<MaxKeys>2</MaxKeys>", "<IsTruncated>true</IsTruncated>", "<NextMarker>12_b</NextMarker>",
        "<Key>12_b</Key>", "<LastModified>2007-03-27T19:36:42.000Z</LastModified>",
        "<ETag>&quot;0cc175b9c0f1b6a831c399e269772661&quot;</ETag>", "<Size>1</Size>",
        "<StorageClass>STANDARD</StorageClass>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace vh::service
