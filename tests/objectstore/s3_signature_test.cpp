#include "objectstore/s3_signature.h"

#include <gtest/gtest.h>

namespace vh::objectstore {
namespace {

constexpr const char* kSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

// The signature version 2 examples of the S3 documentation (bucket johnsmith).
TEST(S3Signature, DocumentationExamples) {
  struct Case {
    const char* verb;
    const char* content_type;
    const char* date;
    const char* path;
    const char* query;
    const char* signature;
  };
  const Case cases[] = {
      {"GET", "", "Tue, 27 Mar 2007 19:36:42 +0000", "/johnsmith/photos/puppy.jpg", "",
       "bWq2s1WEIj+Ydj0vQ697zp+IXMU="},
      {"PUT", "image/jpeg", "Tue, 27 Mar 2007 21:15:45 +0000", "/johnsmith/photos/puppy.jpg", "",
       "MyyxeRY7whkBe+bq8fHCL/2kKUg="},
      {"GET", "", "Tue, 27 Mar 2007 19:42:41 +0000", "/johnsmith/",
       "prefix=photos&max-keys=50&marker=puppy", "htDYFYduRNen8P9ZfE/s9SuKy0U="},
      {"GET", "", "Tue, 27 Mar 2007 19:44:46 +0000", "/johnsmith/", "acl",
       "c2WLPFtWHVgbEmeEG93a4cG37dM="},
  };
  for (const Case& c : cases) {
    std::string to_sign = S3StringToSign(c.verb, "", c.content_type, c.date, "",
                                         CanonicalResource(c.path, c.query));
    EXPECT_EQ(S3Signature(kSecret, to_sign), c.signature) << to_sign;
  }
  EXPECT_EQ(S3Authorization("AKIAIOSFODNN7EXAMPLE", "bWq2s1WEIj+Ydj0vQ697zp+IXMU="),
            "AWS AKIAIOSFODNN7EXAMPLE:bWq2s1WEIj+Ydj0vQ697zp+IXMU=");
}

TEST(S3Signature, AmzHeadersAreCanonicalised) {
  EXPECT_EQ(CanonicalAmzHeaders({{"X-Amz-Meta-B", " 2 "},
                                 {"Content-Type", "text/html"},
                                 {"x-amz-copy-source", "/vadire/1_abc"},
                                 {"x-amz-meta-b", "3"}}),
            "x-amz-copy-source:/vadire/1_abc\nx-amz-meta-b:2,3\n");
  // The copy form of the client: the source header line sits between date and resource.
  EXPECT_EQ(S3StringToSign("PUT", "", "", "D", CanonicalAmzHeaders({{"x-amz-copy-source", "/b/s"}}),
                           "/b/d"),
            "PUT\n\n\nD\nx-amz-copy-source:/b/s\n/b/d");
}

}  // namespace
}  // namespace vh::objectstore
