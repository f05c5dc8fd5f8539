/*
 * Checks Base64Encode and Base64Decode against fixed vectors and round trips of pseudo-random data
 * of several lengths. It also checks that decoding refuses any text that is not strictly padded
 * standard base64 with no whitespace.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/base/test_bytes.h"

namespace vh::base {
namespace {

struct Vector {
  std::string bytes;
  std::string text;
};

// RFC 4648 section 10.
const Vector kRfc4648[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesRfc4648Vectors) {
  for (const auto& v : kRfc4648) EXPECT_EQ(Base64Encode(v.bytes), v.text) << v.bytes;
}

TEST(Base64, DecodesRfc4648VectorsToTheExactByteCount) {
  for (const auto& v : kRfc4648) {
    const auto decoded = Base64Decode(v.text);
    ASSERT_TRUE(decoded.has_value()) << v.text;
    EXPECT_EQ(*decoded, v.bytes) << v.text;
  }
}

TEST(Base64, RoundTripsBinaryDataOfAnyLength) {
  for (const std::size_t size : {1u, 2u, 3u, 254u, 255u, 256u, 100000u}) {
    const std::string bytes = testing::PseudoRandomBytes(size, static_cast<unsigned>(size));
    const std::string text = Base64Encode(bytes);
    // Output is always padded to whole groups of four: 254 bytes give (254 + 2) / 3 * 4 = 85 * 4 =
    // 340 characters.
    EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(Base64Decode(text), bytes) << size;
  }
}

TEST(Base64, RefusesMalformedText) {
  // Wrong padding length, padding in the middle or at the front, line breaks, spaces, the
  // characters '-' and '_' and a non-ASCII byte all make decoding return no value.
  for (const std::string text : {"Zg=", "Zg", "Z===", "Zm=v", "=Zm9", "Zm9v\n", " Zm9v", "Zm9v Zm9v",
                                 "Zm9-", "Zm9_", "Zm9\xC3"}) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace vh::base
