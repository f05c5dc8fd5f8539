// The object store's requests on objects.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "service/s3_access.h"
#include "service/s3_dates.h"
#include "service/s3_requests.h"
#include "service/s3_xml.h"
#include "base/base64.h"

namespace vh::service {
namespace {

// What S3 assumes of a body sent without a type.
constexpr const char* kDefaultContentType = "binary/octet-stream";
// Bytes read from an object file per step of a download.
constexpr std::size_t kReadChunkBytes = 64 * 1024;

// An empty Content-Type is treated like an absent one.
std::string ContentTypeOf(const httplib::Request& req) {
  const std::string type = req.get_header_value("Content-Type");
  return type.empty() ? kDefaultContentType : type;
}

// The ETag is the hex MD5 wrapped in double quotes.
std::string ETagOf(const std::string& md5) { return "\"" + md5 + "\""; }

// As Ceph's object gateway answers it: the refusal S3 clients know for a full account.
void SendQuotaExceeded(S3Call& call) {
  SendS3Error(call, 403, "QuotaExceeded", "The object would take the account over its quota");
}

// Returns true when an error reply was sent; Done returns false so the caller goes on with its
// success reply.
bool SendStoreFailure(S3Call& call, StoreResult result) {
  switch (result) {
    case StoreResult::Done:
      return false;
    case StoreResult::NoSuchBucket:
      SendS3Error(call, 404, "NoSuchBucket", "The specified bucket does not exist");
      break;
    case StoreResult::NoSuchKey:
      SendS3Error(call, 404, "NoSuchKey", "The specified key does not exist");
      break;
    case StoreResult::QuotaExceeded:
      SendQuotaExceeded(call);
      break;
    default:
      SendS3Error(call, 500, "InternalError", "The object could not be stored");
  }
  return true;
}

// The bucket, when the caller may touch `key` in it that way; otherwise the refusal was sent.
std::optional<BucketInfo> BucketForAccess(S3Call& call, std::string_view key, ObjectAccess access) {
  // FindCallBucket sends the 404 itself when the bucket is missing.
  auto bucket = FindCallBucket(call);
  if (bucket && !MayAccessObject(call.context.db, bucket->owner, call.signer.id, key, access)) {
    SendS3Error(call, 403, "AccessDenied", "The object belongs to another account");
    return std::nullopt;
  }
  return bucket;
}

bool AdmitCopySource(S3Call& call) {
  // The parsed source is kept in the call; CopyObject later reads call.copy_source and relies on
  // it being set here.
  call.copy_source = ParseCopySource(call.req.get_header_value("x-amz-copy-source"));
  // The source bucket name must be valid before it is looked up.
  if (!call.copy_source || !ValidBucketName(call.copy_source->bucket)) {
    SendS3Error(call, 400, "InvalidArgument", "x-amz-copy-source does not name an object");
    return false;
  }
  auto source = call.context.objects.FindBucket(call.copy_source->bucket);
  if (!source) {
    SendS3Error(call, 404, "NoSuchBucket", "The source bucket does not exist");
    return false;
  }
  // Reading the source is judged by the source bucket's own owner, not the target's.
  if (!MayAccessObject(call.context.db, source->owner, call.signer.id, call.copy_source->key, ObjectAccess::Read)) {
    SendS3Error(call, 403, "AccessDenied", "The source object belongs to another account");
    return false;
  }
  return true;
}

// The Content-MD5 header's 16 bytes; false (400 sent) when present but not such a digest.
bool ExpectedDigest(S3Call& call, std::optional<std::string>& expected) {
  // Without the header, no digest is checked later.
  if (!call.req.has_header("Content-MD5")) return true;
  expected = base::Base64Decode(call.req.get_header_value("Content-MD5"));
  // An MD5 digest is 16 bytes. Undecodable Base64 or any other length gets a 400.
  if (expected && expected->size() == 16) return true;
  SendS3Error(call, 400, "InvalidDigest", "The Content-MD5 you specified was invalid");
  return false;
}

// A declared length that cannot fit is refused before the body is sent; the length is checked
// again, with the bytes received, when the object is put in place.
bool AdmitDeclaredLength(S3Call& call) {
  if (!call.req.has_header("Content-Length")) return true;
  const auto length = call.req.get_header_value<std::uint64_t>("Content-Length");
  // Lengths above INT64_MAX are clamped to it, so a huge length fails the quota test instead of
  // turning negative in the cast.
  if (call.context.objects.FitsQuota(call.target.bucket, call.target.key,
                                     static_cast<std::int64_t>(
                                         std::min<std::uint64_t>(length, INT64_MAX))))
    return true;
  SendQuotaExceeded(call);
  return false;
}

}  // namespace

bool AdmitObjectWrite(S3Call& call) {
  // Write access to the target key is checked first. For a copy, the source checks take the place
  // of the length check.
  if (!BucketForAccess(call, call.target.key, ObjectAccess::Write)) return false;
  if (call.req.has_header("x-amz-copy-source")) return AdmitCopySource(call);
  return AdmitDeclaredLength(call);
}

void PutObject(S3Call& call, const httplib::ContentReader& reader) {
  // A body needs a declared length or a transfer encoding; otherwise the reply is a 411.
  if (!call.req.has_header("Content-Length") && !call.req.has_header("Transfer-Encoding"))
    return SendS3Error(call, 411, "MissingContentLength", "A body needs its Content-Length");
  std::optional<std::string> expected;
  if (!ExpectedDigest(call, expected)) return;
  auto upload = call.context.objects.BeginUpload(call.target.bucket);
  if (!upload) return SendS3Error(call, 500, "InternalError", "The object could not be stored");

  // The body is marked as read before the reader runs, so it counts as consumed even when reading
  // fails.
  call.body_read = true;
  bool write_failed = false;
  // Returning false from the sink stops the reader at the first failed write; received is then
  // false.
  const bool received = reader([&](const char* data, std::size_t length) {
    write_failed = !upload->Write(data, length);
    return !write_failed;
  });
  if (!received) {
    call.res.set_header("Connection", "close");  // what is left of the body was not read
    if (write_failed)
      return SendS3Error(call, 500, "InternalError", "The object could not be stored");
    return SendS3Error(call, 400, "IncompleteBody", "The body ended before its Content-Length");
  }
  // Finish must succeed before Md5Bytes is compared.
  if (!upload->Finish())
    return SendS3Error(call, 500, "InternalError", "The object could not be stored");
  // On a digest mismatch the function returns before CommitUpload, so the key is not replaced.
  if (expected && *expected != upload->Md5Bytes())
    return SendS3Error(call, 400, "BadDigest", "The Content-MD5 did not match the body received");

  ObjectInfo stored;
  // The commit can still fail with QuotaExceeded, since the bytes actually received may differ
  // from the declared length.
  const StoreResult result = call.context.objects.CommitUpload(
      *upload, call.target.bucket, call.target.key, ContentTypeOf(call.req), stored);
  if (SendStoreFailure(call, result)) return;
  call.res.status = 200;
  call.res.set_header("ETag", ETagOf(stored.md5));
}

void CopyObject(S3Call& call) {
  // Only the exact value "REPLACE" takes the request's Content-Type; otherwise an empty type is
  // passed to the store.
  const bool replace = call.req.get_header_value("x-amz-metadata-directive") == "REPLACE";
  ObjectInfo stored;
  const StoreResult result = call.context.objects.CopyObject(
      call.copy_source->bucket, call.copy_source->key, call.target.bucket, call.target.key,
      replace ? ContentTypeOf(call.req) : std::string(), stored);
  if (SendStoreFailure(call, result)) return;
  SendXml(call.res, CopyObjectResultXml(static_cast<std::time_t>(stored.modified_at), stored.md5));
}

void GetObject(S3Call& call) {
  // GetObject checks read access itself; unlike writes, it has no admission step.
  if (!BucketForAccess(call, call.target.key, ObjectAccess::Read)) return;
  // The shared_ptr is captured by the content provider, which keeps the object open for as long as
  // cpp-httplib is streaming it.
  std::shared_ptr<OpenedObject> object =
      call.context.objects.OpenObject(call.target.bucket, call.target.key);
  if (!object) return SendS3Error(call, 404, "NoSuchKey", "The specified key does not exist");
  const ObjectInfo& info = object->Info();
  call.res.set_header("ETag", ETagOf(info.md5));
  call.res.set_header("Last-Modified", HttpDateText(static_cast<std::time_t>(info.modified_at)));
  // The status stays open: cpp-httplib answers a Range request with 206 and the part asked for.
  if (info.size == 0) return call.res.set_content("", info.content_type);
  call.res.set_content_provider(
      static_cast<std::size_t>(info.size), info.content_type,
      [object](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // This 64 KiB buffer lives on the stack for each provider call.
        char buffer[kReadChunkBytes];
        // At most the requested length or the buffer size is read, whichever is less.
        const long got = object->Read(static_cast<std::int64_t>(offset), buffer,
                                      std::min(length, sizeof buffer));
        // A read of zero or fewer bytes, or a failed sink write, ends the stream.
        return got > 0 && sink.write(buffer, static_cast<std::size_t>(got));
      });
}

void DeleteObject(S3Call& call) {
  // Deleting needs write access to the key, as putting does.
  if (!BucketForAccess(call, call.target.key, ObjectAccess::Write)) return;
  if (SendStoreFailure(call,
                       call.context.objects.DeleteObject(call.target.bucket, call.target.key)))
    return;
  call.res.status = 204;
}

}  // namespace vh::service
