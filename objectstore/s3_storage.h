#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "web/http_client.h"

namespace vh::objectstore {

// Everything the client needs besides its keys: where the object store is and how to reach it.
struct S3Environment {
  // Scheme, host and port of the object store, e.g. "https://127.0.0.1:47081"; path-style
  // requests go below it. The scheme is kept as configured.
  std::string endpoint;
  std::string ca_file;      // extra trusted certificate (PEM); empty for the system's set only
  std::string config_path;  // VHConfig.ini, read for the proxy before every request
  std::function<std::string()> machine_key;  // decrypts the stored proxy settings

  // Shut-down: ends transfers and waits at once.
  std::stop_token stop;

  // A transfer in which no byte moves for this long fails.
  std::chrono::milliseconds read_timeout{60000};

  // The Date header and signed date; unset: web::DateTextNow.
  std::function<std::string()> date_now;
};

// The client's whole S3 access: path-style REST requests signed with signature version 2. One
// instance is shared by every worker; each call keeps its request state to itself.
//
// Operations return the HTTP status of the reply, 0 when no reply arrived (or a shut-down, a
// proxy that cannot be used, or an unreadable upload source kept the request from going out).
class TS3Storage {
 public:
  TS3Storage(std::string public_key, std::string private_key, S3Environment environment);

  // PUT /bucket/object with the whole source from offset 0, whatever its position, streamed.
  // Content type "binary/octet-stream" when is_binary, else "text/html".
  long PutS3Object(const std::string& bucket, const std::string& object, int source_fd,
                   bool is_binary) const;
  long PutS3Object(const std::string& bucket, const std::string& object,
                   const std::string& source_path, bool is_binary) const;

  // GET /bucket/object; a 200 reply's body goes to `sink` as it arrives (the object store only
  // moves bytes: decrypting and placing them is the caller's). 0 also when the sink refused a
  // piece.
  long GetS3Object(const std::string& bucket, const std::string& object,
                   const web::BodySink& sink) const;

  long DeleteS3Object(const std::string& bucket, const std::string& object) const;
  bool DeleteBucket(const std::string& bucket) const;  // true on 204
  long CreateBucket(const std::string& bucket) const;
  // PUT of one zero byte as "text/html".
  long CreateS3Key(const std::string& bucket, const std::string& object) const;
  // Server-side copy of /bucket/copy_source to /bucket/object.
  long CopyS3Object(const std::string& bucket, const std::string& copy_source,
                    const std::string& object) const;
  // Server-side copy of /bucket/object to /recycle_bucket/object.
  long CopyToRecycleBinS3Object(const std::string& bucket, const std::string& recycle_bucket,
                                const std::string& object) const;

  // True on 200, with the reply body (an XML listing) in `dest`.
  bool ListBuckets(std::string& dest) const;
  bool ListBucketItems(const std::string& bucket, const std::string& prefix,
                       std::string& dest) const;

  // public key + "-" + the name without surrounding blanks.
  std::string GetUniqueBucketName(std::string_view bucket) const;
  // The name with every "public key-" removed, case ignored.
  std::string StripKeyFromBucketName(std::string_view bucket) const;

  // The text without surrounding blanks, in Windows-1252, with control bytes, bytes above 0x7E
  // and the reserved punctuation written as "%XX"; DecodeString reads every "%XX" back (no
  // trimming) and returns UTF-8.
  static std::string EncodeString(std::string_view text);
  static std::string DecodeString(std::string_view text);

  // The configured scheme is kept whatever is set; true while it is https.
  bool GetUseSSL() const;
  void SetUseSSL(bool value);

  const std::string& PublicKey() const { return public_key_; }

 private:
  struct Call {
    std::string method{};
    std::string path{};   // percent-encoded, as sent and signed
    std::string query{};  // after "?", already encoded; not signed
    std::string content_type{};
    std::string copy_source{};  // the x-amz-copy-source value, already encoded
    int body_fd = -1;
    std::int64_t body_length = 0;
    std::string body{};
    web::BodySink sink{};
  };

  // Signs and sends one request; a request that cannot go out ends undelivered.
  web::HttpResponse Perform(const Call& call) const;
  // False when the configured proxy cannot be used: the request must then not go out at all.
  bool BuildRequest(const Call& call, web::HttpRequest& request) const;

  std::string public_key_;
  std::string private_key_;  // signs requests; never logged
  S3Environment env_;
};

}  // namespace vh::objectstore
