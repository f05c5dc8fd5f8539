/*
 * Keeps an S3-style store's buckets and objects as rows in the s3_buckets and s3_objects tables,
 * with each object's bytes in a separately named file under root/<bucket>/ and each key stored as
 * lower-case hex. Open prepares the folders, adds the shared bucket, deletes files that no record
 * names and recounts every account's used_bytes from the records. Writers take mutex_ and place a
 * file first. PutRecord then upserts the record and charges the size difference in one
 * transaction, and afterwards unlinks whichever file lost. Readers open a descriptor on the file
 * their record names, so a later unlink only removes the name.
 */
#include "service/s3_objects.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "service/s3_access.h"
#include "base/digest.h"

namespace vh::service {
namespace {

namespace fs = std::filesystem;

// Read by ObjectOf, except `file`, which OpenObject and CopyObject read themselves.
constexpr std::string_view kObjectColumns = "key_hex, file, size, md5, content_type, modified_at";

// Hex lets any key byte fit a text column, and with lower-case digits the text order equals the
// keys' byte order, which ListObjects and its marker rely on.
std::string KeyHex(std::string_view key) { return base::HexLower(key); }

// Decodes two digits per byte, e.g. "4162" gives 0x41, 0x62 = "Ab"; an odd trailing digit is
// dropped.
std::string KeyFromHex(std::string_view hex) {
  std::string key;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    key += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return key;
}

// Braced in the field order of ObjectInfo: key, size, md5, content_type, modified_at.
ObjectInfo ObjectOf(const store::ResultTable& row) {
  return {KeyFromHex(row.AsString("key_hex")), row.AsInt("size"), row.AsString("md5"),
          row.AsString("content_type"), row.AsInt("modified_at")};
}

// A NULL owner_account leaves `owner` empty, which marks the shared bucket.
BucketInfo BucketOf(const store::ResultTable& row) {
  BucketInfo bucket{row.AsString("name"), std::nullopt, row.AsInt("created_at")};
  if (!row.IsNull("owner_account")) bucket.owner = row.AsInt("owner_account");
  return bucket;
}

}  // namespace

OpenedObject::~OpenedObject() { ::close(fd_); }

// pread carries its own offset, so concurrent reads share the descriptor without a seek position;
// only EINTR is retried, and a short count is returned as is.
long OpenedObject::Read(std::int64_t offset, char* buffer, std::size_t length) const {
  while (true) {
    const ssize_t got = ::pread(fd_, buffer, length, offset);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

std::unique_ptr<ObjectStore> ObjectStore::Open(store::Database& db, const std::string& root,
                                               std::string& error) {
  // Built before the checks because RemoveLeftovers and CountUsedBytes are members; the error code
  // is ignored and is_directory alone decides, so an existing folder passes.
  std::unique_ptr<ObjectStore> objects(new ObjectStore(db, root));
  std::error_code ec;
  fs::create_directories(root, ec);
  if (!fs::is_directory(root)) {
    error = "cannot create the object store folder " + root;
    return nullptr;
  }
  // OR IGNORE keeps the shared bucket's first created_at across restarts. This row must exist
  // before RemoveLeftovers, which walks the folders of recorded buckets only.
  if (!db.Execute(
          "INSERT OR IGNORE INTO s3_buckets (name, owner_account, created_at) VALUES (?, NULL, ?)",
          {std::string(kSharedBucket), static_cast<std::int64_t>(std::time(nullptr))})) {
    error = "cannot record the bucket " + std::string(kSharedBucket);
    return nullptr;
  }
  if (!objects->RemoveLeftovers(error) || !objects->CountUsedBytes(error)) return nullptr;
  return objects;
}

// Per recorded bucket, any directory entry whose name no s3_objects row of that bucket lists is
// removed, such as an upload's temporary file or a moved file whose record was never written.
bool ObjectStore::RemoveLeftovers(std::string& error) {
  auto buckets = db_.Query("SELECT name FROM s3_buckets");
  for (; !buckets.Eof(); buckets.Next()) {
    const std::string bucket = buckets.AsString("name");
    const std::string folder = FolderOf(bucket);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) {
      error = "cannot create the bucket folder " + folder;
      return false;
    }
    std::set<std::string> named;
    auto files = db_.Query("SELECT file FROM s3_objects WHERE bucket = ?", {bucket});
    for (; !files.Eof(); files.Next()) named.insert(files.AsString("file"));
    // Errors are collected in `ec` rather than thrown, so a folder that cannot be listed or an
    // entry that cannot be removed is skipped.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (named.count(entry.path().filename().string()) == 0) fs::remove(entry.path(), ec);
    }
  }
  return true;
}

// The records are what is stored: an older version kept no count, and a count taken from them at
// every start can never drift.
bool ObjectStore::CountUsedBytes(std::string& error) {
  // Bucket name to owner, so each object row finds its owner without a query; an object whose
  // bucket is absent passes no owner.
  std::map<std::string, std::optional<std::int64_t>> owners;
  auto buckets = db_.Query("SELECT name, owner_account, created_at FROM s3_buckets");
  for (; !buckets.Eof(); buckets.Next()) {
    BucketInfo bucket = BucketOf(buckets);
    owners.emplace(std::move(bucket.name), bucket.owner);
  }
  std::map<std::int64_t, std::int64_t> used;
  // Sums sizes per charged account, e.g. objects of 10 and 5 bytes charged to account 7 give
  // used[7] = 15; objects AccountCharged assigns to nobody are not counted.
  const bool read = db_.QueryEach(
      "SELECT bucket, key_hex, size FROM s3_objects", {}, [&](const store::ResultTable& row) {
        const auto owner = owners.find(row.AsString("bucket"));
        const auto account = AccountCharged(owner == owners.end() ? std::nullopt : owner->second,
                                            KeyFromHex(row.AsString("key_hex")));
        if (account) used[*account] += row.AsInt("size");
        return true;
      });
  try {
    store::Transaction transaction(db_);
    // Zeroing every account first covers accounts with no objects left. All updates share one
    // transaction, so unless the read and every write succeed nothing is committed.
    bool written = read && db_.Execute("UPDATE accounts SET used_bytes = 0");
    for (const auto& [account, bytes] : used)
      written = written && db_.Execute("UPDATE accounts SET used_bytes = ? WHERE account_id = ?",
                                       {bytes, account});
    if (written) {
      transaction.Commit();
      return true;
    }
  } catch (const store::DatabaseError&) {
  }
  error = "cannot count the bytes the accounts store";
  return false;
}

// Plain concatenation, e.g. root "/data/s3" and bucket "photos" give "/data/s3/photos".
std::string ObjectStore::FolderOf(std::string_view bucket) const {
  return root_ + "/" + std::string(bucket);
}

std::optional<BucketInfo> ObjectStore::FindBucket(std::string_view name) {
  auto row = db_.Query("SELECT name, owner_account, created_at FROM s3_buckets WHERE name = ?",
                       {std::string(name)});
  if (row.Eof()) return std::nullopt;
  return BucketOf(row);
}

std::vector<BucketInfo> ObjectStore::BucketsOf(std::int64_t account) {
  auto rows = db_.Query(
      "SELECT name, owner_account, created_at FROM s3_buckets "
      "WHERE owner_account IS NULL OR owner_account = ? ORDER BY name",
      {account});
  std::vector<BucketInfo> buckets;
  for (; !rows.Eof(); rows.Next()) buckets.push_back(BucketOf(rows));
  return buckets;
}

StoreResult ObjectStore::CreateBucket(std::string_view name, std::int64_t owner, int max_owned) {
  // The lock keeps lookup, count and insert together, so two creates of one name in this process
  // cannot both insert.
  std::lock_guard lock(mutex_);
  if (auto existing = FindBucket(name))
    return !existing->owner || *existing->owner == owner ? StoreResult::Done
                                                         : StoreResult::TakenByAnother;
  // `owner_account = ?` never matches NULL, so the shared bucket is not counted; with max_owned
  // 100, an owner holding 100 gets TooManyBuckets.
  if (db_.Query("SELECT count(*) AS n FROM s3_buckets WHERE owner_account = ?", {owner})
          .AsInt("n") >= max_owned)
    return StoreResult::TooManyBuckets;
  const std::string folder = FolderOf(name);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder)) return StoreResult::Failed;
  if (!db_.Execute("INSERT INTO s3_buckets (name, owner_account, created_at) VALUES (?, ?, ?)",
                   {std::string(name), owner, static_cast<std::int64_t>(std::time(nullptr))})) {
    // Undoes the folder just made, so no bucket folder exists without its row.
    fs::remove_all(folder, ec);
    return StoreResult::Failed;
  }
  return StoreResult::Done;
}

StoreResult ObjectStore::DeleteBucket(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (!FindBucket(name)) return StoreResult::NoSuchBucket;
  auto count =
      db_.Query("SELECT count(*) AS n FROM s3_objects WHERE bucket = ?", {std::string(name)});
  if (count.AsInt("n") > 0) return StoreResult::BucketNotEmpty;
  // The row goes before the folder; remove_all also takes any temporary upload files, and its
  // error is ignored.
  if (!db_.Execute("DELETE FROM s3_buckets WHERE name = ?", {std::string(name)}))
    return StoreResult::Failed;
  std::error_code ec;
  fs::remove_all(FolderOf(name), ec);
  return StoreResult::Done;
}

ListPage ObjectStore::ListObjects(std::string_view bucket, const ListQuery& query) {
  // Hex digits sort below "g", so [prefix, prefix + "g") holds exactly the keys with that prefix.
  const std::string prefix = KeyHex(query.prefix);
  // One row beyond max_keys is fetched only to learn whether more match. An empty prefix gives the
  // range ["", "g"), which holds every key, and an empty marker excludes nothing.
  auto rows = db_.Query(
      "SELECT " + std::string(kObjectColumns) +
          " FROM s3_objects WHERE bucket = ? AND key_hex >= ? AND key_hex < ? AND key_hex > ? "
          "ORDER BY key_hex LIMIT ?",
      {std::string(bucket), prefix, prefix + "g", KeyHex(query.marker),
       static_cast<std::int64_t>(query.max_keys) + 1});
  ListPage page;
  for (; !rows.Eof(); rows.Next()) {
    // E.g. max_keys 2 with 3 rows returns two objects with truncated set; max_keys 0 sets
    // truncated on the first row.
    if (static_cast<int>(page.objects.size()) == query.max_keys) {
      page.truncated = true;
      break;
    }
    page.objects.push_back(ObjectOf(rows));
  }
  return page;
}

std::optional<ObjectInfo> ObjectStore::FindObject(std::string_view bucket, std::string_view key) {
  auto row = db_.Query(
      "SELECT " + std::string(kObjectColumns) + " FROM s3_objects WHERE bucket = ? AND key_hex = ?",
      {std::string(bucket), KeyHex(key)});
  if (row.Eof()) return std::nullopt;
  return ObjectOf(row);
}

std::unique_ptr<OpenedObject> ObjectStore::OpenObject(std::string_view bucket,
                                                      std::string_view key) {
  // Reading the record and opening its file under the lock keeps PutRecord or DeleteObject from
  // unlinking that file between the two steps.
  std::lock_guard lock(mutex_);
  auto row = db_.Query(
      "SELECT " + std::string(kObjectColumns) + " FROM s3_objects WHERE bucket = ? AND key_hex = ?",
      {std::string(bucket), KeyHex(key)});
  if (row.Eof()) return nullptr;
  const std::string path = FolderOf(bucket) + "/" + row.AsString("file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<OpenedObject>(ObjectOf(row), fd);
}

// Not locked: the bucket may go meanwhile, which CommitUpload checks again under the lock.
std::unique_ptr<ObjectUpload> ObjectStore::BeginUpload(std::string_view bucket) {
  if (!FindBucket(bucket)) return nullptr;
  return ObjectUpload::Create(FolderOf(bucket));
}

std::optional<std::int64_t> ObjectStore::AccountChargedFor(std::string_view bucket,
                                                           std::string_view key) {
  auto found = FindBucket(bucket);
  return found ? AccountCharged(found->owner, key) : std::nullopt;
}

bool ObjectStore::RoomFor(std::int64_t account, std::int64_t growth) {
  // Replacements that shrink or keep the size always pass.
  if (growth <= 0) return true;
  auto row = db_.Query("SELECT used_bytes, quota_gib FROM accounts WHERE account_id = ?", {account});
  if (row.Eof()) return true;  // no such account: nothing to count against
  // quota_gib << 30 gives bytes, e.g. 2 GiB = 2147483648; with 2,000,000,000 used, growth
  // 200,000,000 exceeds it.
  return row.AsInt("used_bytes") + growth <= (row.AsInt("quota_gib") << 30);
}

bool ObjectStore::FitsQuota(std::string_view bucket, std::string_view key, std::int64_t size) {
  const auto account = AccountChargedFor(bucket, key);
  const auto replaced = FindObject(bucket, key);
  // Not locked, so it is only an early answer; PutRecord checks again inside its transaction.
  // Replacing 300 bytes with 500 checks growth 200.
  return !account || RoomFor(*account, size - (replaced ? replaced->size : 0));
}

StoreResult ObjectStore::CommitUpload(ObjectUpload& upload, std::string_view bucket,
                                      std::string_view key, std::string_view content_type,
                                      ObjectInfo& stored) {
  std::lock_guard lock(mutex_);
  if (!FindBucket(bucket)) return StoreResult::NoSuchBucket;
  const std::string file = NewObjectFileName();
  // The bytes move into the folder before any record changes; PutRecord unlinks this file if the
  // record is refused.
  if (!upload.MoveTo(FolderOf(bucket) + "/" + file)) return StoreResult::Failed;
  // Filled before PutRecord, so the caller has the details whatever the result.
  stored = {std::string(key), upload.Size(), upload.Md5Hex(), std::string(content_type),
            static_cast<std::int64_t>(std::time(nullptr))};
  return PutRecord(bucket, key, file, stored);
}

StoreResult ObjectStore::CopyObject(std::string_view from_bucket, std::string_view from_key,
                                    std::string_view to_bucket, std::string_view to_key,
                                    std::string_view content_type, ObjectInfo& stored) {
  std::lock_guard lock(mutex_);
  if (!FindBucket(from_bucket) || !FindBucket(to_bucket)) return StoreResult::NoSuchBucket;
  auto source = db_.Query(
      "SELECT " + std::string(kObjectColumns) + " FROM s3_objects WHERE bucket = ? AND key_hex = ?",
      {std::string(from_bucket), KeyHex(from_key)});
  if (source.Eof()) return StoreResult::NoSuchKey;
  const std::string from_path = FolderOf(from_bucket) + "/" + source.AsString("file");
  const std::string file = NewObjectFileName();
  const std::string to_path = FolderOf(to_bucket) + "/" + file;
  // Object files are never rewritten, so the copy may share the source's file.
  std::error_code ec;
  // A hard link shares the bytes; when linking fails, they are copied into the new file instead.
  if (::link(from_path.c_str(), to_path.c_str()) != 0 && !fs::copy_file(from_path, to_path, ec))
    return StoreResult::Failed;
  // Size and md5 come from the source; the full size is charged to the destination's account, even
  // though the file is shared.
  stored = ObjectOf(source);
  stored.key = std::string(to_key);
  if (!content_type.empty()) stored.content_type = std::string(content_type);
  stored.modified_at = static_cast<std::int64_t>(std::time(nullptr));
  return PutRecord(to_bucket, to_key, file, stored);
}

StoreResult ObjectStore::PutRecord(std::string_view bucket, std::string_view key,
                                   const std::string& file, ObjectInfo& info) {
  const std::string folder = FolderOf(bucket);
  const std::string key_hex = KeyHex(key);
  // The charged account comes from bucket and key alone, so it is resolved before the transaction;
  // growth is taken inside it from the current row.
  const auto account = AccountChargedFor(bucket, key);
  StoreResult result = StoreResult::Failed;
  std::string replaced;
  try {
    store::Transaction transaction(db_);
    auto existing = db_.Query("SELECT file, size FROM s3_objects WHERE bucket = ? AND key_hex = ?",
                              {std::string(bucket), key_hex});
    if (!existing.Eof()) replaced = existing.AsString("file");
    // E.g. 500 bytes replacing 300 gives growth 200; with no prior record it is the whole size.
    const std::int64_t growth = info.size - (existing.Eof() ? 0 : existing.AsInt("size"));
    if (account && !RoomFor(*account, growth)) {
      result = StoreResult::QuotaExceeded;
    } else if (db_.Execute(
                   "INSERT INTO s3_objects (bucket, key_hex, file, size, md5, content_type, "
                   "modified_at) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (bucket, key_hex) DO "
                   "UPDATE SET file = excluded.file, size = excluded.size, md5 = excluded.md5, "
                   "content_type = excluded.content_type, modified_at = excluded.modified_at",
                   {std::string(bucket), key_hex, file, info.size, info.md5, info.content_type,
                    info.modified_at}) &&
               (!account || ChargeBytes(*account, growth))) {
      transaction.Commit();
      result = StoreResult::Done;
    }
  } catch (const store::DatabaseError&) {  // the database stayed busy: nothing changed
    result = StoreResult::Failed;
  }
  // Files are unlinked only after the transaction ends, so no committed record ever names a
  // removed file. On success the replaced file goes (none when the key was new); otherwise the new
  // one.
  const std::string obsolete = result == StoreResult::Done ? replaced : file;
  if (!obsolete.empty()) ::unlink((folder + "/" + obsolete).c_str());
  return result;
}

bool ObjectStore::ChargeBytes(std::int64_t account, std::int64_t growth) {
  // Zero growth writes nothing, as when a copy of an empty object is stored.
  return growth == 0 ||
         db_.Execute("UPDATE accounts SET used_bytes = used_bytes + ? WHERE account_id = ?",
                     {growth, account});
}

StoreResult ObjectStore::DeleteObject(std::string_view bucket, std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!FindBucket(bucket)) return StoreResult::NoSuchBucket;
  const std::string key_hex = KeyHex(key);
  // Resolved before the transaction, as in PutRecord.
  const auto account = AccountChargedFor(bucket, key);
  std::string file;
  try {
    store::Transaction transaction(db_);
    auto existing = db_.Query("SELECT file, size FROM s3_objects WHERE bucket = ? AND key_hex = ?",
                              {std::string(bucket), key_hex});
    // A missing object leaves the transaction uncommitted and still reports Done.
    if (existing.Eof()) return StoreResult::Done;
    if (!db_.Execute("DELETE FROM s3_objects WHERE bucket = ? AND key_hex = ?",
                     {std::string(bucket), key_hex}) ||
        (account && !ChargeBytes(*account, -existing.AsInt("size"))))
      return StoreResult::Failed;
    transaction.Commit();
    // Read after the commit; the unlink below follows it, and readers holding the file keep
    // reading.
    file = existing.AsString("file");
  } catch (const store::DatabaseError&) {
    return StoreResult::Failed;
  }
  ::unlink((FolderOf(bucket) + "/" + file).c_str());
  return StoreResult::Done;
}

}  // namespace vh::service
