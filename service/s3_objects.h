#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/s3_upload.h"
#include "store/database.h"

namespace vh::service {

struct BucketInfo {
  std::string name;
  std::optional<std::int64_t> owner;  // nothing: the shared bucket
  std::int64_t created_at = 0;        // seconds since 1970, UTC
};

struct ObjectInfo {
  std::string key;
  std::int64_t size = 0;
  std::string md5;  // 32 lower-case hex digits
  std::string content_type;
  std::int64_t modified_at = 0;  // seconds since 1970, UTC
};

// A stored object opened for reading: the descriptor stays valid when the object is replaced or
// deleted meanwhile, so a download always sends the bytes its record describes.
class OpenedObject {
 public:
  OpenedObject(ObjectInfo info, int fd) : info_(std::move(info)), fd_(fd) {}
  ~OpenedObject();
  OpenedObject(const OpenedObject&) = delete;
  OpenedObject& operator=(const OpenedObject&) = delete;
  const ObjectInfo& Info() const { return info_; }
  // Up to `length` bytes from `offset`; 0 at the end, -1 on failure.
  long Read(std::int64_t offset, char* buffer, std::size_t length) const;

 private:
  ObjectInfo info_;
  int fd_;
};

enum class StoreResult {
  Done,
  NoSuchBucket,
  NoSuchKey,
  BucketNotEmpty,
  TakenByAnother,
  TooManyBuckets,  // the owner has as many buckets as it may
  QuotaExceeded,   // the object would take its account's stored bytes over its quota
  Failed,
};

struct ListQuery {
  std::string prefix;  // keys starting with this
  std::string marker;  // keys after this (in byte order)
  int max_keys = 1000;
};
struct ListPage {
  std::vector<ObjectInfo> objects;  // in byte order of their keys
  bool truncated = false;           // more keys match after the last one
};

// The object store's buckets and objects: records in the service database, bytes in files under
// `root`/<bucket>/. A key is never part of a path; each object is a file of a random name that
// is never rewritten (a new upload gets a new file), so a reader holding a file is never cut off.
// Every change of records and files happens under one lock, so a record and its file always
// agree. Each object's size counts into the used bytes of the account it is charged to
// (AccountCharged), changed with its record in one transaction. Safe to use from any thread.
class ObjectStore {
 public:
  // Prepares `root`, makes the shared bucket when missing, removes what an interrupted run left
  // (temporary files and files no record names) and counts every account's used bytes anew from
  // the records. Nothing with `error` set on failure.
  static std::unique_ptr<ObjectStore> Open(store::Database& db, const std::string& root,
                                           std::string& error);

  std::optional<BucketInfo> FindBucket(std::string_view name);
  // The shared bucket and those `account` made, by name.
  std::vector<BucketInfo> BucketsOf(std::int64_t account);
  // Done also when `owner` already has it; TakenByAnother when it exists for anyone else;
  // TooManyBuckets when `owner` has `max_owned` buckets already.
  StoreResult CreateBucket(std::string_view name, std::int64_t owner, int max_owned);
  // Only an empty bucket goes (BucketNotEmpty otherwise), with any upload still under way in it.
  StoreResult DeleteBucket(std::string_view name);

  ListPage ListObjects(std::string_view bucket, const ListQuery& query);
  std::optional<ObjectInfo> FindObject(std::string_view bucket, std::string_view key);
  std::unique_ptr<OpenedObject> OpenObject(std::string_view bucket, std::string_view key);

  // A temporary file in the bucket's folder for a new object's bytes; nothing when the bucket
  // is missing or the file cannot be made.
  std::unique_ptr<ObjectUpload> BeginUpload(std::string_view bucket);
  // Whether an object of `size` bytes as `key` keeps its account within its quota; only the
  // growth over an object it replaces counts.
  bool FitsQuota(std::string_view bucket, std::string_view key, std::int64_t size);
  // Puts a finished upload in place as `key`, replacing any object of that name; QuotaExceeded
  // (nothing changed) when it would not fit.
  StoreResult CommitUpload(ObjectUpload& upload, std::string_view bucket, std::string_view key,
                           std::string_view content_type, ObjectInfo& stored);
  // The source's bytes under a second name (sharing its file); `content_type` empty keeps the
  // source's. NoSuchKey when the source is missing; QuotaExceeded as for an upload.
  StoreResult CopyObject(std::string_view from_bucket, std::string_view from_key,
                         std::string_view to_bucket, std::string_view to_key,
                         std::string_view content_type, ObjectInfo& stored);
  // Done also when there is no such object.
  StoreResult DeleteObject(std::string_view bucket, std::string_view key);

  std::string FolderOf(std::string_view bucket) const;

 private:
  ObjectStore(store::Database& db, std::string root) : db_(db), root_(std::move(root)) {}
  bool RemoveLeftovers(std::string& error);
  bool CountUsedBytes(std::string& error);
  std::optional<std::int64_t> AccountChargedFor(std::string_view bucket, std::string_view key);
  // Whether the account may store `growth` bytes more.
  bool RoomFor(std::int64_t account, std::int64_t growth);
  // Adds `growth` (negative: frees) to the account's used bytes.
  bool ChargeBytes(std::int64_t account, std::int64_t growth);
  // Points the record of `key` at `file` (already in the bucket's folder), charges the growth to
  // the account and removes the file the record named before; when refused or failed, `file` is
  // removed instead. Called with the lock held.
  StoreResult PutRecord(std::string_view bucket, std::string_view key, const std::string& file,
                        ObjectInfo& info);

  store::Database& db_;
  std::string root_;
  std::mutex mutex_;
};

}  // namespace vh::service
