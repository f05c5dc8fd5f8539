/*
 * Implements the object store client's operations as signed, path-style REST requests. Each
 * operation fills a private Call with a method, an encoded path, an optional query, a content
 * type, a copy source and a body. It hands the Call to Perform, which has BuildRequest turn it
 * into a web::HttpRequest and then sends it with web::PerformRequest. The long-returning
 * operations pass on StatusOf's result, or 0 when no request went out. DeleteBucket and the
 * listings turn the status into a bool.
 */
#include "objectstore/s3_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <utility>

#include "objectstore/s3_signature.h"
#include "objectstore/s3_storage_names.h"
#include "base/error_log.h"
#include "web/reply_text.h"
#include "web/signature.h"
#include "web/web_context.h"

namespace vh::objectstore {
namespace {

// These are the two content types that PutS3Object chooses between with is_binary; CreateS3Key
// always sends kTextType.
constexpr const char* kBinaryType = "binary/octet-stream";
constexpr const char* kTextType = "text/html";

// Casting to unsigned char keeps bytes above 0x7F out of std::tolower's negative, undefined range;
// the output has the same length as the input.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A reply that was never delivered counts as 0 whatever its status field holds, so a stale field
// is never taken for an HTTP code.
long StatusOf(const web::HttpResponse& response) {
  return response.delivered ? response.status : 0;
}

}  // namespace

TS3Storage::TS3Storage(std::string public_key, std::string private_key, S3Environment environment)
    : public_key_(std::move(public_key)),
      private_key_(std::move(private_key)),
      env_(std::move(environment)) {
  base::RegisterSecret(private_key_);
  while (!env_.endpoint.empty() && env_.endpoint.back() == '/') env_.endpoint.pop_back();
  // An injected date_now replaces the real clock, which makes the signed date, and so the
  // signature, predictable.
  if (!env_.date_now) env_.date_now = [] { return web::DateTextNow(); };
}

// The query is appended to the URL as sent, but only CanonicalResource's selection of it is
// signed. One date_now call feeds both the Date header and the string to sign, so the two always
// match. Content-MD5 is signed as empty and is never sent.
bool TS3Storage::BuildRequest(const Call& call, web::HttpRequest& request) const {
  // The service's request preparation reads the proxy settings as they are now.
  const web::WebContext ctx{env_.endpoint, env_.ca_file, env_.config_path, env_.machine_key};
  // When preparation fails, the caller reports an unusable proxy and nothing is sent.
  if (!web::PrepareServiceRequest(ctx, call.path, env_.read_timeout, request)) return false;
  request.method = call.method;
  if (!call.query.empty()) request.url += "?" + call.query;

  // The only amz header used is x-amz-copy-source. It must appear both in the signed header lines
  // and among the sent headers, which the loop below adds.
  AmzHeaders amz;
  if (!call.copy_source.empty()) amz.emplace_back("x-amz-copy-source", call.copy_source);
  const std::string date = env_.date_now();
  const std::string to_sign =
      S3StringToSign(call.method, "", call.content_type, date, CanonicalAmzHeaders(amz),
                     CanonicalResource(call.path, call.query));
  // Assigning here replaces whatever headers the request held after preparation.
  request.headers = {{"Date", date},
                     {"Authorization",
                      S3Authorization(public_key_, S3Signature(private_key_, to_sign))}};
  // Sent exactly as signed; without one the HTTP client sends none, matching the empty line.
  if (!call.content_type.empty()) request.headers.emplace_back("Content-Type", call.content_type);
  for (const auto& header : amz) request.headers.push_back(header);

  // The in-memory body, the descriptor and length of a streamed upload, and the reply sink are
  // passed through unchanged; env_.stop lets a shut-down end the transfer.
  request.body = call.body;
  request.body_fd = call.body_fd;
  request.body_length = call.body_length;
  request.body_sink = call.sink;
  request.stop = env_.stop;
  return true;
}

web::HttpResponse TS3Storage::Perform(const Call& call) const {
  web::HttpRequest request;
  // A refused build becomes an undelivered response that carries only an error text.
  if (!BuildRequest(call, request)) {
    web::HttpResponse refused;
    refused.error = "the configured proxy cannot be used";
    return refused;
  }
  return web::PerformRequest(request);
}

long TS3Storage::PutS3Object(const std::string& bucket, const std::string& object, int source_fd,
                             bool is_binary) const {
  struct stat info{};
  // Only regular files are uploaded, because body_length comes from st_size. A negative
  // descriptor, a failed fstat, a pipe or a socket gives 0 without a request.
  if (source_fd < 0 || fstat(source_fd, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  Call call{.method = "PUT", .path = S3ObjectPath(bucket, object)};
  call.content_type = is_binary ? kBinaryType : kTextType;
  call.body_fd = source_fd;
  call.body_length = info.st_size;
  return StatusOf(Perform(call));
}

long TS3Storage::PutS3Object(const std::string& bucket, const std::string& object,
                             const std::string& source_path, bool is_binary) const {
  // O_CLOEXEC keeps the descriptor out of child processes; it is closed after the upload, whatever
  // the result.
  const int fd = open(source_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const long status = PutS3Object(bucket, object, fd, is_binary);
  close(fd);
  return status;
}

long TS3Storage::GetS3Object(const std::string& bucket, const std::string& object,
                             const web::BodySink& sink) const {
  Call call{.method = "GET", .path = S3ObjectPath(bucket, object)};
  call.sink = sink;
  return StatusOf(Perform(call));
}

long TS3Storage::DeleteS3Object(const std::string& bucket, const std::string& object) const {
  return StatusOf(Perform({.method = "DELETE", .path = S3ObjectPath(bucket, object)}));
}

bool TS3Storage::DeleteBucket(const std::string& bucket) const {
  // DeleteBucket uses the trailing-slash form "/bucket/" and treats only 204 as success, so a 200
  // or a 404 gives false.
  return StatusOf(Perform({.method = "DELETE", .path = S3ObjectPath(bucket, "", true)})) == 204;
}

long TS3Storage::CreateBucket(const std::string& bucket) const {
  return StatusOf(Perform({.method = "PUT", .path = S3ObjectPath(bucket, "")}));
}

long TS3Storage::CreateS3Key(const std::string& bucket, const std::string& object) const {
  Call call{.method = "PUT", .path = S3ObjectPath(bucket, object), .content_type = kTextType};
  // The body is a single '\0' byte rather than empty.
  call.body.assign(1, '\0');
  return StatusOf(Perform(call));
}

long TS3Storage::CopyS3Object(const std::string& bucket, const std::string& copy_source,
                              const std::string& object) const {
  Call call{.method = "PUT", .path = S3ObjectPath(bucket, object)};
  // Source and destination are in the same bucket. The source travels as an encoded
  // "/bucket/source" in x-amz-copy-source, which is also signed.
  call.copy_source = S3ObjectPath(bucket, copy_source);
  return StatusOf(Perform(call));
}

long TS3Storage::CopyToRecycleBinS3Object(const std::string& bucket,
                                          const std::string& recycle_bucket,
                                          const std::string& object) const {
  Call call{.method = "PUT", .path = S3ObjectPath(recycle_bucket, object)};
  call.copy_source = S3ObjectPath(bucket, object);
  return StatusOf(Perform(call));
}

bool TS3Storage::ListBuckets(std::string& dest) const {
  web::HttpResponse response = Perform({.method = "GET", .path = "/"});
  if (StatusOf(response) != 200) return false;
  dest = std::move(response.body);
  return true;
}

bool TS3Storage::ListBucketItems(const std::string& bucket, const std::string& prefix,
                                 std::string& dest) const {
  // The prefix is encoded: "&", "#" or "=" in it would otherwise change the request.
  web::HttpResponse response = Perform({.method = "GET",
                                        .path = S3ObjectPath(bucket, ""),
                                        .query = "prefix=" + S3PercentEncode(prefix, false)});
  // Only a 200 fills dest; for any other status dest keeps its old contents.
  if (StatusOf(response) != 200) return false;
  dest = std::move(response.body);
  return true;
}

std::string TS3Storage::GetUniqueBucketName(std::string_view bucket) const {
  // E.g. key "AK" and " photos " give "AK-photos"; only the given name is trimmed.
  return public_key_ + "-" + std::string(web::TrimBlanks(bucket));
}

std::string TS3Storage::StripKeyFromBucketName(std::string_view bucket) const {
  const std::string mark = Lower(public_key_ + "-");
  const std::string lower = Lower(bucket);
  std::string out;
  std::size_t at = 0;
  while (at < bucket.size()) {
    // Matching is done on the lower-cased copy while the original-case bytes are copied. E.g. key
    // "AK": "ak-ak-photos" gives "photos", and "myak-x" gives "myx".
    if (!mark.empty() && lower.compare(at, mark.size(), mark) == 0) {
      at += mark.size();
    } else {
      out += bucket[at++];
    }
  }
  return out;
}

bool TS3Storage::GetUseSSL() const { return Lower(env_.endpoint).starts_with("https://"); }

// The scheme is that of the configured endpoint: a store reached over plain HTTP on the
// loopback (a test Swift) stays so, and an https one is never downgraded.
void TS3Storage::SetUseSSL(bool) {}

}  // namespace vh::objectstore
