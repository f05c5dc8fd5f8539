/*
 * Builds each XML reply of the object store as one string: the declaration, a root element, and
 * child elements whose text passes through XmlEscape. Element names are fixed literals here, while
 * every value, including keys, bucket names and quoted ETags, enters through Element and is
 * escaped. Dates come from IsoDateText, and an account number serves as both owner ID and display
 * name.
 */
#include "service/s3_xml.h"

#include <cstdio>

#include "service/s3_dates.h"

namespace vh::service {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Appended to every root element built here except Error, which carries no namespace.
constexpr std::string_view kNamespace = " xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"";

void Element(std::string& out, std::string_view name, std::string_view text) {
  out.append("<").append(name).append(">").append(XmlEscape(text));
  out.append("</").append(name).append(">");
}

// Adds the quotes without escaping them; Element then turns them into &quot;, so md5 ab12 reaches
// the reply as &quot;ab12&quot;.
std::string Quoted(std::string_view md5) { return "\"" + std::string(md5) + "\""; }

void Owner(std::string& out, std::int64_t owner) {
  out += "<Owner>";
  Element(out, "ID", std::to_string(owner));
  Element(out, "DisplayName", std::to_string(owner));
  out += "</Owner>";
}

}  // namespace

// Bytes below 0x20 become hexadecimal references: a tab gives &#x9; and byte 0x1F gives &#x1F;, at
// most six characters, which fit the eight-byte buffer with its terminator. Bytes from 0x80 up
// pass through unchanged, so multi-byte UTF-8 stays intact; the unsigned char cast keeps them out
// of the reference branch where char is signed.
std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char reference[8];
          std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(c));
          out += reference;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string S3ErrorXml(std::string_view code, std::string_view message, std::string_view resource) {
  std::string out(kDeclaration);
  out += "<Error>";
  Element(out, "Code", code);
  Element(out, "Message", message);
  Element(out, "Resource", resource);
  out += "</Error>";
  return out;
}

std::string ListAllMyBucketsXml(std::int64_t owner, const std::vector<XmlBucket>& buckets) {
  std::string out(kDeclaration);
  out.append("<ListAllMyBucketsResult").append(kNamespace).append(">");
  Owner(out, owner);
  out += "<Buckets>";
  for (const XmlBucket& bucket : buckets) {
    out += "<Bucket>";
    Element(out, "Name", bucket.name);
    Element(out, "CreationDate", IsoDateText(bucket.created_at));
    out += "</Bucket>";
  }
  out += "</Buckets></ListAllMyBucketsResult>";
  return out;
}

std::string ListBucketXml(const XmlListing& listing) {
  std::string out(kDeclaration);
  out.append("<ListBucketResult").append(kNamespace).append(">");
  Element(out, "Name", listing.bucket);
  Element(out, "Prefix", listing.prefix);
  Element(out, "Marker", listing.marker);
  Element(out, "MaxKeys", std::to_string(listing.max_keys));
  Element(out, "IsTruncated", listing.truncated ? "true" : "false");
  // Clients that page without a delimiter continue from the last key.
  if (listing.truncated && !listing.objects.empty())
    Element(out, "NextMarker", listing.objects.back().key);
  // Every entry repeats the listing's single owner, and StorageClass is always STANDARD.
  for (const XmlObject& object : listing.objects) {
    out += "<Contents>";
    Element(out, "Key", object.key);
    Element(out, "LastModified", IsoDateText(object.modified_at));
    Element(out, "ETag", Quoted(object.md5));
    Element(out, "Size", std::to_string(object.size));
    Owner(out, listing.owner);
    Element(out, "StorageClass", "STANDARD");
    out += "</Contents>";
  }
  out += "</ListBucketResult>";
  return out;
}

std::string CopyObjectResultXml(std::time_t modified_at, std::string_view md5) {
  std::string out(kDeclaration);
  out.append("<CopyObjectResult").append(kNamespace).append(">");
  Element(out, "LastModified", IsoDateText(modified_at));
  Element(out, "ETag", Quoted(md5));
  out += "</CopyObjectResult>";
  return out;
}

// The root element closes itself with no text, which is how the empty constraint is written.
std::string LocationConstraintXml() {
  std::string out(kDeclaration);
  out.append("<LocationConstraint").append(kNamespace).append("/>");
  return out;
}

}  // namespace vh::service
