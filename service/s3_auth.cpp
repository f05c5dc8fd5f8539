/*
 * Authenticates object-store requests signed in the signature version 2 form. It splits the "AWS
 * key:signature" header and finds the account by its access key. It then rebuilds the string to
 * sign from the raw request target and headers, and compares the signature under the account's
 * private key. The date is read and checked only after the signature matches. A request carrying a
 * copy source may cost two signature computations.
 */
#include "service/s3_auth.h"

#include <openssl/crypto.h>
#include <strings.h>

#include "service/s3_dates.h"
#include "service/s3_names.h"
#include "service/service_database.h"
#include "objectstore/s3_signature.h"

namespace vh::service {
namespace {

constexpr std::string_view kScheme = "AWS ";
constexpr std::string_view kCopySource = "x-amz-copy-source";

struct Credentials {
  std::string access_key;
  std::string signature;
};

std::optional<Credentials> ParseAuthorization(std::string_view header) {
  if (header.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  header.remove_prefix(kScheme.size());
  // rfind splits at the last colon, so the key may hold colons but the signature may not. For
  // example, "AWS a:b:c" gives key "a:b" and signature "c".
  const auto colon = header.rfind(':');
  // An empty key (colon first) or an empty signature (colon last) is refused.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == header.size())
    return std::nullopt;
  return Credentials{std::string(header.substr(0, colon)), std::string(header.substr(colon + 1))};
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string S3StringToSignOf(const httplib::Request& req, CopySourceForm form) {
  objectstore::AmzHeaders amz;
  for (const auto& [name, value] : req.headers) {
    // The equal-length test makes strncasecmp cover the whole name, so only the copy-source
    // header, in any letter case, is encoded again.
    const bool encode = form == CopySourceForm::UriEncoded && name.size() == kCopySource.size() &&
                        strncasecmp(name.c_str(), kCopySource.data(), kCopySource.size()) == 0;
    amz.emplace_back(name, encode ? S3UriEncode(value, true) : value);
  }
  const auto query = req.target.find('?');
  // The raw target is used, not the decoded path, because the signature covers the bytes as sent.
  const std::string raw_path = req.target.substr(0, query);
  const std::string raw_query =
      query == std::string::npos ? std::string() : req.target.substr(query + 1);
  // With x-amz-date present, the Date slot is empty.
  const std::string date =
      req.has_header("x-amz-date") ? std::string() : req.get_header_value("Date");
  return objectstore::S3StringToSign(
      req.method, req.get_header_value("Content-MD5"), req.get_header_value("Content-Type"), date,
      objectstore::CanonicalAmzHeaders(amz), objectstore::CanonicalResource(raw_path, raw_query));
}

S3Auth VerifyS3Request(store::Database& db, const httplib::Request& req, std::time_t now) {
  const auto credentials = ParseAuthorization(req.get_header_value("Authorization"));
  if (!credentials) return {S3AuthVerdict::Anonymous, std::nullopt};
  auto account = FindAccountByStorageKey(db, credentials->access_key);
  if (!account) return {S3AuthVerdict::UnknownKey, std::nullopt};
  bool signed_right = SameText(objectstore::S3Signature(account->private_key, S3StringToSignOf(req)),
                               credentials->signature);
  // The second form is tried only when the first fails and a copy source is present.
  if (!signed_right && req.has_header(std::string(kCopySource))) {
    const std::string encoded = S3StringToSignOf(req, CopySourceForm::UriEncoded);
    signed_right =
        SameText(objectstore::S3Signature(account->private_key, encoded), credentials->signature);
  }
  if (!signed_right) return {S3AuthVerdict::BadSignature, std::nullopt};

  const std::string date_text = req.has_header("x-amz-date") ? req.get_header_value("x-amz-date")
                                                             : req.get_header_value("Date");
  std::time_t date = 0;
  // A missing or unparsable date is refused only after the signature has matched.
  if (!ParseS3Date(date_text, date)) return {S3AuthVerdict::MissingDate, std::nullopt};
  // Both ends of the window are accepted: a date exactly now + 900 seconds passes.
  if (date > now + kS3AllowedClockSkewSeconds || date < now - kS3AllowedClockSkewSeconds)
    return {S3AuthVerdict::Skewed, std::nullopt};
  return {S3AuthVerdict::Accepted, std::move(account)};
}

}  // namespace vh::service
