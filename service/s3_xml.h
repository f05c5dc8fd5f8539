#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vh::service {

// The bodies of the object store's XML replies, in S3's layout.

inline constexpr const char* kXmlContentType = "application/xml";

// Text for an XML element or attribute: markup characters escaped, other bytes below 0x20
// (which XML 1.0 cannot carry) as numeric references.
std::string XmlEscape(std::string_view text);

// <Error><Code>…</Code><Message>…</Message><Resource>…</Resource></Error>
std::string S3ErrorXml(std::string_view code, std::string_view message, std::string_view resource);

struct XmlBucket {
  std::string name;
  std::time_t created_at = 0;
};
std::string ListAllMyBucketsXml(std::int64_t owner, const std::vector<XmlBucket>& buckets);

struct XmlObject {
  std::string key;
  std::time_t modified_at = 0;
  std::string md5;  // lower-case hex; quoted as the ETag
  std::int64_t size = 0;
};
struct XmlListing {
  std::string bucket;
  std::string prefix;
  std::string marker;
  int max_keys = 1000;
  bool truncated = false;
  std::int64_t owner = 0;
  std::vector<XmlObject> objects;
};
std::string ListBucketXml(const XmlListing& listing);

std::string CopyObjectResultXml(std::time_t modified_at, std::string_view md5);

// Every bucket lives in the default region: an empty constraint.
std::string LocationConstraintXml();

}  // namespace vh::service
