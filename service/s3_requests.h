#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

#include "service/accounts.h"
#include "service/s3_names.h"
#include "service/s3_objects.h"
#include "store/database.h"

namespace vh::service {

// What the object store's requests use; lives as long as its server.
struct S3Context {
  store::Database& db;
  ObjectStore& objects;
  int max_buckets = 100;  // buckets an account may own (the shared one not counted)
};

// One authenticated request to the object store, as every handler below gets it.
struct S3Call {
  const httplib::Request& req;
  httplib::Response& res;
  S3Context& context;
  Account signer;
  S3Target target;
  std::optional<S3ObjectName> copy_source;  // from "x-amz-copy-source", once admitted
  bool body_read = false;                   // the handler consumed the request body
};

// An S3 error reply: the status and <Error> with `code`, `message` and the path; the request's
// log line names `code` as the reason.
void SendS3Error(const httplib::Request& req, httplib::Response& res, int status,
                 std::string_view code, std::string_view message);
inline void SendS3Error(S3Call& call, int status, std::string_view code, std::string_view message) {
  SendS3Error(call.req, call.res, status, code, message);
}
// A 200 reply with an XML body.
void SendXml(httplib::Response& res, const std::string& body);

// The bucket the call names, or nothing with 404 NoSuchBucket sent.
std::optional<BucketInfo> FindCallBucket(S3Call& call);

// Service and buckets.
void ListBuckets(S3Call& call);
void CreateBucket(S3Call& call);
void DeleteBucket(S3Call& call);
void HeadBucket(S3Call& call);
void BucketLocation(S3Call& call);
void ListObjects(S3Call& call);

// Objects. AdmitObjectWrite makes every check of a PUT that needs no body (bucket, ownership,
// copy source) so that a refusal can go out before the body is sent; false when refused.
bool AdmitObjectWrite(S3Call& call);
void PutObject(S3Call& call, const httplib::ContentReader& reader);
void CopyObject(S3Call& call);
void GetObject(S3Call& call);  // GET and HEAD
void DeleteObject(S3Call& call);

}  // namespace vh::service
