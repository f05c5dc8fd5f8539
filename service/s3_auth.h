#pragma once

#include <httplib.h>

#include <ctime>
#include <optional>
#include <string>

#include "service/accounts.h"
#include "store/database.h"

namespace vh::service {

// How far an object-store request's date may be from the service clock, either way.
inline constexpr std::time_t kS3AllowedClockSkewSeconds = 15 * 60;

enum class S3AuthVerdict {
  Accepted,
  Anonymous,     // no "Authorization", or not of the form "AWS <key>:<signature>"
  UnknownKey,    // no account has that access key
  BadSignature,  // not the signature of the request under the account's secret key
  MissingDate,   // neither "x-amz-date" nor "Date" reads as a date
  Skewed,        // the date is outside the allowed window
};

struct S3Auth {
  S3AuthVerdict verdict = S3AuthVerdict::Anonymous;
  std::optional<Account> signer;  // set only when accepted
};

// cpp-httplib 0.11 decodes "%XX" escapes in every header value it receives. Clients sign
// "x-amz-copy-source" as they send it, URI-encoded (s3cmd, the AWS tools) or plain (our own
// client), so its value is signed in either form: as received, or encoded again as S3 does.
enum class CopySourceForm { AsReceived, UriEncoded };

// The text a signature version 2 request signs, built from what was sent: verb, Content-MD5,
// Content-Type, Date (empty when x-amz-date is present, which then signs among the x-amz-
// headers), the x-amz- header lines and the canonical resource of the raw path and query.
std::string S3StringToSignOf(const httplib::Request& req,
                             CopySourceForm form = CopySourceForm::AsReceived);

// Checks an object-store request: "Authorization: AWS <access key>:<signature>" names an account
// by its storage key, the signature (compared in constant time) is the request's under that
// account's secret key (with the copy source in either form), and its date lies within
// kS3AllowedClockSkewSeconds of `now`.
S3Auth VerifyS3Request(store::Database& db, const httplib::Request& req, std::time_t now);

}  // namespace vh::service
