// The object store's requests on the service and on buckets.
#include <algorithm>
#include <charconv>

#include "service/s3_access.h"
#include "service/s3_requests.h"
#include "service/s3_xml.h"

namespace vh::service {
namespace {

// The most keys one listing page returns, whatever max-keys asks for.
constexpr int kMaxListKeys = 1000;

// The bucket, when the caller may use it; otherwise the refusal was sent.
std::optional<BucketInfo> UsableBucket(S3Call& call) {
  // FindCallBucket has already sent a 404 when the bucket is missing, so any empty result here
  // means a reply was sent.
  auto bucket = FindCallBucket(call);
  if (bucket && !MayUseBucket(bucket->owner, call.signer.id)) {
    SendS3Error(call, 403, "AccessDenied", "The bucket belongs to another account");
    return std::nullopt;
  }
  return bucket;
}

std::optional<int> ParseMaxKeys(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A positive value too large for int is clamped to the cap, for example "99999999999" gives
  // 1000. A negative value that overflows falls through to nothing.
  if (ec == std::errc::result_out_of_range && !text.empty() && text.front() != '-')
    return kMaxListKeys;
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  // For example, "5000" gives 1000, "0" gives 0, and "12x" or "-1" give nothing.
  return std::min(value, kMaxListKeys);
}

}  // namespace

// A missing bucket is answered with a 404 here as a side effect, so callers only need to return.
std::optional<BucketInfo> FindCallBucket(S3Call& call) {
  auto bucket = call.context.objects.FindBucket(call.target.bucket);
  if (!bucket) SendS3Error(call, 404, "NoSuchBucket", "The specified bucket does not exist");
  return bucket;
}

void ListBuckets(S3Call& call) {
  std::vector<XmlBucket> buckets;
  // Only the signer's own buckets are listed.
  for (const BucketInfo& bucket : call.context.objects.BucketsOf(call.signer.id))
    buckets.push_back({bucket.name, static_cast<std::time_t>(bucket.created_at)});
  SendXml(call.res, ListAllMyBucketsXml(call.signer.id, buckets));
}

void CreateBucket(S3Call& call) {
  // The store enforces the per-account bucket limit from max_buckets.
  switch (call.context.objects.CreateBucket(call.target.bucket, call.signer.id,
                                            call.context.max_buckets)) {
    case StoreResult::Done:
      call.res.status = 200;
      call.res.set_header("Location", "/" + call.target.bucket);
      return;
    case StoreResult::TakenByAnother:
      return SendS3Error(call, 409, "BucketAlreadyExists", "The bucket name is taken");
    case StoreResult::TooManyBuckets:
      return SendS3Error(call, 400, "TooManyBuckets",
                         "You have attempted to create more buckets than allowed");
    // Any other store result becomes a 500.
    default:
      return SendS3Error(call, 500, "InternalError", "The bucket could not be made");
  }
}

void DeleteBucket(S3Call& call) {
  auto bucket = UsableBucket(call);
  if (!bucket) return;
  // No owner marks the shared bucket. MayUseBucket lets every account through for it, so deletion
  // must be refused here.
  if (!bucket->owner)
    return SendS3Error(call, 403, "AccessDenied", "The shared bucket cannot be deleted");
  switch (call.context.objects.DeleteBucket(bucket->name)) {
    case StoreResult::Done:
      call.res.status = 204;
      return;
    case StoreResult::NoSuchBucket:
      return SendS3Error(call, 404, "NoSuchBucket", "The specified bucket does not exist");
    case StoreResult::BucketNotEmpty:
      return SendS3Error(call, 409, "BucketNotEmpty",
                         "The bucket you tried to delete is not empty");
    default:
      return SendS3Error(call, 500, "InternalError", "The bucket could not be deleted");
  }
}

void HeadBucket(S3Call& call) {
  // When the bucket is refused, the error reply already holds its status.
  if (UsableBucket(call)) call.res.status = 200;
}

void BucketLocation(S3Call& call) {
  if (UsableBucket(call)) SendXml(call.res, LocationConstraintXml());
}

void ListObjects(S3Call& call) {
  auto bucket = UsableBucket(call);
  if (!bucket) return;
  XmlListing listing;
  listing.bucket = bucket->name;
  listing.prefix = call.req.get_param_value("prefix");
  listing.marker = call.req.get_param_value("marker");
  listing.owner = call.signer.id;
  // Without max-keys, the listing keeps its default page size.
  if (call.req.has_param("max-keys")) {
    auto max_keys = ParseMaxKeys(call.req.get_param_value("max-keys"));
    if (!max_keys) return SendS3Error(call, 400, "InvalidArgument", "max-keys is not a number");
    listing.max_keys = *max_keys;
  }
  // Without a delimiter or with one, every matching key is listed (no common prefixes).
  if (auto prefix = VisibleListPrefix(bucket->owner, call.signer.id, listing.prefix)) {
    // The store is queried with the narrowed prefix, while the reply still shows the prefix the
    // client asked for.
    const ListPage page =
        call.context.objects.ListObjects(bucket->name, {*prefix, listing.marker, listing.max_keys});
    listing.truncated = page.truncated;
    for (const ObjectInfo& object : page.objects)
      listing.objects.push_back(
          {object.key, static_cast<std::time_t>(object.modified_at), object.md5, object.size});
  }
  SendXml(call.res, ListBucketXml(listing));
}

}  // namespace vh::service
