// The object store's records and files, on a real database and folder.
#include "service/s3_objects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "service/accounts.h"
#include "service/s3_access.h"
#include "service/service_database.h"
#include "base/digest.h"
#include "tests/support/temp_dir.h"

namespace vh::service {
namespace {

namespace fs = std::filesystem;

// A cap high enough that tests not about the cap never reach it.
constexpr int kMaxBuckets = 100;

class S3Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = OpenServiceDatabase(dir_.Path());
    Reopen();
  }
  // The old store is released before a new one opens the same database and folder, so the two
  // never exist at once; reopening also runs the store's start-up work again.
  void Reopen() {
    std::string error;
    objects_.reset();
    objects_ = ObjectStore::Open(*db_, dir_.PathOf("s3"), error);
    // ASSERT in a void helper ends only this helper, so callers go on with an empty objects_.
    ASSERT_TRUE(objects_) << error;
  }

  // Begin, Write, Finish, Commit, in that order; a bucket that BeginUpload rejects is mapped to
  // NoSuchBucket, and Commit's own verdict, such as QuotaExceeded, is returned as it comes.
  StoreResult Put(const std::string& bucket, const std::string& key, const std::string& bytes,
                  const std::string& type = "binary/octet-stream") {
    auto upload = objects_->BeginUpload(bucket);
    if (!upload) return StoreResult::NoSuchBucket;
    EXPECT_TRUE(upload->Write(bytes.data(), bytes.size()));
    EXPECT_TRUE(upload->Finish());
    ObjectInfo stored;
    return objects_->CommitUpload(*upload, bucket, key, type, stored);
  }

  static std::string ReadAll(const OpenedObject& object) {
    std::string bytes;
    char buffer[7];  // small, so reads are stitched from several steps
    // Each read starts at the number of bytes gathered so far; the loop stops at the first read
    // giving 0 or less.
    for (long got;
         (got = object.Read(static_cast<std::int64_t>(bytes.size()), buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
  }

  std::string Get(const std::string& bucket, const std::string& key) {
    auto object = objects_->OpenObject(bucket, key);
    // "<missing>" stands for an object that cannot be opened, so tests can compare it like any
    // content.
    return object ? ReadAll(*object) : "<missing>";
  }

  // A new account of 1 GiB whose stored bytes stand `room` below its quota.
  std::int64_t AccountWithRoom(const std::string& name, std::int64_t room) {
    auto account = CreateAccount(*db_, {name, "digest", "", 1, "KEY-" + name, "secret"});
    EXPECT_TRUE(account);
    // Used bytes are set to 2^30 minus the room: with room 10 that is 1073741814.
    EXPECT_TRUE(db_->Execute("UPDATE accounts SET used_bytes = ? WHERE account_id = ?",
                             {(std::int64_t{1} << 30) - room, account->id}));
    return account->id;
  }
  std::int64_t UsedBytes(std::int64_t account) {
    // Dereferences the lookup, so the account must exist.
    return FindAccountById(*db_, account)->used_bytes;
  }

  // Every file in the bucket's folder, temporary files included.
  std::set<std::string> FilesOf(const std::string& bucket) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(objects_->FolderOf(bucket)))
      names.insert(entry.path().filename().string());
    return names;
  }

  test::TempDir dir_;
  std::unique_ptr<store::Database> db_;
  std::unique_ptr<ObjectStore> objects_;
};

TEST_F(S3Objects, StoresBytesUnderAnyKeyInARandomlyNamedFile) {
  // The explicit length keeps the bytes after the embedded NUL; the key also holds "..", "/", a
  // blank and non-ASCII bytes, and none of this may show up in the file name.
  const std::string key = std::string("../a/\0b c\xC3\xA9", 12);
  ASSERT_EQ(Put("vadire", key, "hello", "text/html"), StoreResult::Done);
  auto info = objects_->FindObject("vadire", key);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->key, key);
  EXPECT_EQ(info->size, 5);
  EXPECT_EQ(info->md5, base::MD5Hex("hello"));
  EXPECT_EQ(info->content_type, "text/html");
  EXPECT_EQ(Get("vadire", key), "hello");
  const auto files = FilesOf("vadire");
  ASSERT_EQ(files.size(), 1u);
  // The file is named by 32 lowercase hex characters, whatever the key.
  EXPECT_EQ(files.begin()->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(files.begin()->size(), 32u);
}

TEST_F(S3Objects, AReplacedObjectStillReadsWholeForWhoeverOpenedIt) {
  ASSERT_EQ(Put("vadire", "1_k", "first version"), StoreResult::Done);
  auto before = objects_->OpenObject("vadire", "1_k");
  ASSERT_EQ(Put("vadire", "1_k", "second"), StoreResult::Done);
  ASSERT_TRUE(before);
  // The handle opened before the replacement still reads all 13 bytes of the first version and
  // reports its size.
  EXPECT_EQ(ReadAll(*before), "first version");
  EXPECT_EQ(before->Info().size, 13);
  EXPECT_EQ(Get("vadire", "1_k"), "second");
  // The replaced file is gone from the folder while the open handle still reads it.
  EXPECT_EQ(FilesOf("vadire").size(), 1u);  // the replaced file is gone from the folder
}

TEST_F(S3Objects, AnUploadThatIsNotCommittedLeavesNoFile) {
  {
    auto upload = objects_->BeginUpload("vadire");
    ASSERT_TRUE(upload);
    ASSERT_TRUE(upload->Write("part", 4));
    // The upload's temporary file exists while it is written; leaving the scope without Finish and
    // Commit must remove it.
    EXPECT_EQ(FilesOf("vadire").size(), 1u);  // the temporary file
  }
  EXPECT_TRUE(FilesOf("vadire").empty());
  EXPECT_FALSE(objects_->FindObject("vadire", "1_k"));
  // An unknown bucket gives no upload at all.
  EXPECT_FALSE(objects_->BeginUpload("nosuchbucket"));
}

TEST_F(S3Objects, ListsInByteOrderWithPrefixMarkerAndLimit) {
  // The NUL key must be built with an explicit length; all seven keys hold their own names as
  // content.
  for (const std::string& key : std::vector<std::string>{"1_b", "1_a", "1_a/x", "1_\xFF", "10_a",
                                                         "2_a", std::string("1_a\0", 4)})
    ASSERT_EQ(Put("vadire", key, key), StoreResult::Done);
  auto keys = [&](const ListQuery& query) {
    std::vector<std::string> found;
    const ListPage page = objects_->ListObjects("vadire", query);
    for (const auto& o : page.objects) found.push_back(o.key);
    if (page.truncated) found.push_back("<more>");
    return found;
  };
  using Keys = std::vector<std::string>;
  // Byte order puts "1_a" before "1_a\0", which comes before "1_a/x" since NUL sorts below '/';
  // 0xFF sorts after 'b', and "10_a" falls outside the prefix "1_".
  EXPECT_EQ(keys({"1_", "", 1000}),
            (Keys{"1_a", std::string("1_a\0", 4), "1_a/x", "1_b", "1_\xFF"}));
  EXPECT_EQ(keys({"1_a", "", 1000}), (Keys{"1_a", std::string("1_a\0", 4), "1_a/x"}));
  // The marker is exclusive: listing after "1_a/x" starts at "1_b".
  EXPECT_EQ(keys({"1_", "1_a/x", 1000}), (Keys{"1_b", "1_\xFF"}));
  // With more keys than the limit, the page is marked truncated.
  EXPECT_EQ(keys({"1_", "", 2}), (Keys{"1_a", std::string("1_a\0", 4), "<more>"}));
  EXPECT_EQ(keys({"1_", "1_b", 1}), (Keys{"1_\xFF"}));
  EXPECT_EQ(keys({"3", "", 1000}), Keys{});
  // A limit of 0 returns no objects yet still marks the page truncated.
  EXPECT_EQ(keys({"", "", 0}), Keys{"<more>"});
  EXPECT_EQ(keys({"", "", 1000}).size(), 7u);
}

TEST_F(S3Objects, CopiesShareBytesAndOutliveTheirSource) {
  ASSERT_EQ(objects_->CreateBucket("own", 1, kMaxBuckets), StoreResult::Done);
  ASSERT_EQ(Put("vadire", "1_src", "payload", "text/html"), StoreResult::Done);
  ObjectInfo copied;
  // An empty content type keeps the source's; a given one replaces it.
  ASSERT_EQ(objects_->CopyObject("vadire", "1_src", "own", "dir/copy", "", copied),
            StoreResult::Done);
  EXPECT_EQ(copied.md5, base::MD5Hex("payload"));
  EXPECT_EQ(copied.content_type, "text/html");  // kept
  ASSERT_EQ(objects_->CopyObject("vadire", "1_src", "vadire", "1_again", "image/png", copied),
            StoreResult::Done);
  EXPECT_EQ(objects_->FindObject("vadire", "1_again")->content_type, "image/png");  // replaced
  // Deleting the source leaves both copies readable, so copies do not depend on the source's
  // record.
  ASSERT_EQ(objects_->DeleteObject("vadire", "1_src"), StoreResult::Done);
  EXPECT_EQ(Get("own", "dir/copy"), "payload");
  EXPECT_EQ(Get("vadire", "1_again"), "payload");
  EXPECT_EQ(Get("vadire", "1_src"), "<missing>");
  EXPECT_EQ(objects_->CopyObject("vadire", "1_src", "own", "x", "", copied),
            StoreResult::NoSuchKey);
  EXPECT_EQ(objects_->CopyObject("vadire", "1_again", "gone", "x", "", copied),
            StoreResult::NoSuchBucket);
  // Deleting a key that is not there still reports Done.
  EXPECT_EQ(objects_->DeleteObject("vadire", "1_src"), StoreResult::Done);  // missing: still done
}

TEST_F(S3Objects, BucketsBelongToTheirMakerAndGoOnlyWhenEmpty) {
  EXPECT_EQ(objects_->CreateBucket("mine", 1, kMaxBuckets), StoreResult::Done);
  // Creating one's own bucket again is Done; another owner gets TakenByAnother.
  EXPECT_EQ(objects_->CreateBucket("mine", 1, kMaxBuckets), StoreResult::Done);
  EXPECT_EQ(objects_->CreateBucket("mine", 2, kMaxBuckets), StoreResult::TakenByAnother);
  EXPECT_EQ(objects_->CreateBucket("theirs", 2, kMaxBuckets), StoreResult::Done);
  std::vector<std::string> names;
  for (const auto& b : objects_->BucketsOf(1)) names.push_back(b.name);
  // BucketsOf lists the owner's buckets together with the shared "vadire", in name order, and the
  // shared bucket has no owner.
  EXPECT_EQ(names, (std::vector<std::string>{"mine", "vadire"}));
  EXPECT_FALSE(objects_->FindBucket("vadire")->owner);
  EXPECT_EQ(objects_->FindBucket("mine")->owner, 1);

  ASSERT_EQ(Put("mine", "k", "v"), StoreResult::Done);
  // A bucket is deleted only when empty; after deletion its folder is gone and neither a second
  // delete nor a put finds it.
  EXPECT_EQ(objects_->DeleteBucket("mine"), StoreResult::BucketNotEmpty);
  ASSERT_EQ(objects_->DeleteObject("mine", "k"), StoreResult::Done);
  EXPECT_EQ(objects_->DeleteBucket("mine"), StoreResult::Done);
  EXPECT_FALSE(fs::exists(objects_->FolderOf("mine")));
  EXPECT_EQ(objects_->DeleteBucket("mine"), StoreResult::NoSuchBucket);
  EXPECT_EQ(Put("mine", "k", "v"), StoreResult::NoSuchBucket);
}

TEST_F(S3Objects, AnObjectThatWouldTakeItsAccountOverItsQuotaIsRefusedAndLeavesNoFile) {
  const std::int64_t ann = AccountWithRoom("ann@example.com", 10);
  const std::int64_t full = std::int64_t{1} << 30;
  const std::string key = SharedKeyPrefix(ann) + "k";
  // 11 bytes with room for 10 is refused, leaves no file, and used bytes stay at full - 10.
  EXPECT_EQ(Put("vadire", key, std::string(11, 'x')), StoreResult::QuotaExceeded);
  EXPECT_EQ(Get("vadire", key), "<missing>");
  EXPECT_TRUE(FilesOf("vadire").empty());
  EXPECT_EQ(UsedBytes(ann), full - 10);

  ASSERT_EQ(Put("vadire", key, std::string(10, 'x')), StoreResult::Done);  // exactly full
  EXPECT_EQ(UsedBytes(ann), full);
  // A replacement counts only its growth over the stored object: 10 over 10 adds 0 and fits, 11
  // adds 1 and does not.
  EXPECT_TRUE(objects_->FitsQuota("vadire", key, 10));  // a replacement counts its growth only
  EXPECT_FALSE(objects_->FitsQuota("vadire", key, 11));
  ObjectInfo copied;
  // A copy adds the full 10 bytes to an account with no room left, so it is refused and no file is
  // added.
  EXPECT_EQ(objects_->CopyObject("vadire", key, "vadire", key + "2", "", copied),
            StoreResult::QuotaExceeded);
  EXPECT_EQ(FilesOf("vadire").size(), 1u);
  EXPECT_EQ(Put("vadire", key, "yyyy"), StoreResult::Done);  // shrinking always fits
  // Replacing 10 bytes with 4 frees 6: full - 6.
  EXPECT_EQ(UsedBytes(ann), full - 6);
  EXPECT_EQ(Get("vadire", key), "yyyy");

  // Keys of no account and other accounts' objects are not counted against it.
  EXPECT_EQ(Put("vadire", "no-account", std::string(100, 'z')), StoreResult::Done);
  const std::int64_t bob = AccountWithRoom("bob@example.com", 100);
  EXPECT_EQ(Put("vadire", SharedKeyPrefix(bob) + "k", std::string(100, 'z')), StoreResult::Done);
  EXPECT_EQ(UsedBytes(ann), full - 6);
  ASSERT_EQ(objects_->DeleteObject("vadire", key), StoreResult::Done);
  // Deleting ann's 4-byte object brings her back to full - 10.
  EXPECT_EQ(UsedBytes(ann), full - 10);
  EXPECT_EQ(UsedBytes(bob), full);
}

TEST_F(S3Objects, OpeningCountsEveryAccountsBytesFromItsObjects) {
  const std::int64_t ann = AccountWithRoom("ann@example.com", 100);
  const std::int64_t bob = AccountWithRoom("bob@example.com", 100);
  ASSERT_EQ(objects_->CreateBucket("ann-own", ann, kMaxBuckets), StoreResult::Done);
  ASSERT_EQ(Put("vadire", SharedKeyPrefix(ann) + "a", "12345"), StoreResult::Done);
  ASSERT_EQ(Put("ann-own", "b", "123"), StoreResult::Done);
  ASSERT_EQ(Put("vadire", SharedKeyPrefix(bob) + "c", "1234567"), StoreResult::Done);
  ASSERT_EQ(Put("vadire", "x", "not counted"), StoreResult::Done);
  // As an older version left them: no count at all.
  ASSERT_TRUE(db_->Execute("UPDATE accounts SET used_bytes = 0"));
  Reopen();
  // ann's 5 shared bytes plus 3 in her own bucket give 8; bob has 7; the unprefixed "x" counts for
  // nobody.
  EXPECT_EQ(UsedBytes(ann), 8);
  EXPECT_EQ(UsedBytes(bob), 7);
}

TEST_F(S3Objects, AnOwnerHasNoMoreBucketsThanItsCap) {
  ASSERT_EQ(objects_->CreateBucket("first", 1, 2), StoreResult::Done);
  ASSERT_EQ(objects_->CreateBucket("second", 1, 2), StoreResult::Done);
  // With a cap of 2 the third bucket is refused and leaves neither a record nor a folder.
  EXPECT_EQ(objects_->CreateBucket("third", 1, 2), StoreResult::TooManyBuckets);
  EXPECT_FALSE(objects_->FindBucket("third"));
  EXPECT_FALSE(fs::exists(objects_->FolderOf("third")));
  // A bucket the owner already has is Done despite the cap; the cap is per owner, and deleting a
  // bucket frees a slot.
  EXPECT_EQ(objects_->CreateBucket("first", 1, 2), StoreResult::Done);  // had it already
  EXPECT_EQ(objects_->CreateBucket("third", 2, 2), StoreResult::Done);  // another owner's own
  ASSERT_EQ(objects_->DeleteBucket("second"), StoreResult::Done);
  EXPECT_EQ(objects_->CreateBucket("fourth", 1, 2), StoreResult::Done);
}

TEST_F(S3Objects, OpeningRemovesWhatAnInterruptedRunLeft) {
  ASSERT_EQ(Put("vadire", "1_kept", "kept"), StoreResult::Done);
  const std::string folder = objects_->FolderOf("vadire");
  // A half-written upload under the "tmp-" prefix, and a hex-named file with no record, are both
  // placed in the bucket's folder.
  dir_.WriteFile("s3/vadire/tmp-0123456789abcdef0123456789abcdef", "half an upload");
  dir_.WriteFile("s3/vadire/fedcba9876543210fedcba9876543210", "renamed, never recorded");
  Reopen();
  // Reopening removes both, keeping only the recorded object and its content.
  EXPECT_EQ(FilesOf("vadire").size(), 1u);
  EXPECT_EQ(Get("vadire", "1_kept"), "kept");
}

}  // namespace
}  // namespace vh::service
