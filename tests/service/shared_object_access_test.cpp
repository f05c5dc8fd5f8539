// Who may read another account's object in the shared bucket: the one function that decides it,
// on a real service database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "service/accounts.h"
#include "service/s3_access.h"
#include "service/service_database.h"
#include "service/shares.h"
#include "tests/support/temp_dir.h"

namespace vh::service {
namespace {

// Builds the database rows by hand without the HTTP service, so MayReadSharedObject and
// MayAccessObject are tested alone.
class SharedObjectAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = OpenServiceDatabase(dir_.Path());
    // All setup rows go in one transaction, committed at the end of SetUp.
    store::Transaction t(*db_);
    // ids_ holds Ann, Bob and Cat in this order, which the accessors below rely on.
    for (const char* name : {"ann@example.com", "Bob@example.com", "cat@example.com"})
      ids_.push_back(CreateAccount(*db_, {name, "digest", "", 10, std::string("key-") + name, "secret"})->id);
    // Ann: root R holding docs D (shared) with inner I, and private P; a computer for the files.
    Exec("INSERT INTO computers (account_id, computer_name, first_seen) VALUES (?, 'pc', 't')", {Ann()});
    Exec("INSERT INTO folders (folder_id, account_id, folder_name, created_at) VALUES ('R', ?, 'root', 't')", {Ann()});
    // Each subfolder row starts live with act 'A'; tests later set it to 'D' to delete a folder's
    // tree.
    for (const auto& [id, parent] : {std::pair("D", "R"), std::pair("I", "D"), std::pair("P", "R")})
      Exec("INSERT INTO subfolders VALUES (?, ?, ?, ?, 'A', 't', 1)", {std::string(id), Ann(), std::string(parent), std::string(id)});
    // report ends with two versions, whose current content is '2'.
    File("D", "report", {Content('1'), Content('2')});  // an older version and the current one
    File("I", "deep", {Content('3')});
    File("P", "secret", {Content('4')});
    // The share covers D and, through the parent links, I, but not P.
    share_ = *CreateShare(*db_, {0, Ann(), "D", std::string(32, 'a'), "Ann", "", 1, "t"});
    AddShareMember(*db_, share_, 0, "ann@example.com", "t");
    AddShareMember(*db_, share_, 5, "bob@EXAMPLE.com", "t");  // the contact's address, any case
    t.Commit();
  }

  std::int64_t Ann() const { return ids_[0]; }
  std::int64_t Bob() const { return ids_[1]; }
  std::int64_t Cat() const { return ids_[2]; }
  static std::string Content(char c) { return std::string(32, c); }
  // Object keys are the owner's numeric id, an underscore, then the content id.
  std::string Key(std::int64_t owner, const std::string& content) { return std::to_string(owner) + "_" + content; }

  void Exec(const std::string& sql, const store::Params& params) { ASSERT_TRUE(db_->Execute(sql, params)) << sql; }
  // Inserts the file with its version count and the last version as current content, then one
  // file_versions row per version numbered from 1. For example, {'1', '2'} gives version 2 with
  // content '2', plus rows 1 and 2.
  void File(const std::string& folder, const std::string& name, const std::vector<std::string>& versions) {
    auto row = db_->Query(
        "INSERT INTO files (account_id, folder_id, file_name, version, content_id, size, act, computer_id, modified_at)"
        " VALUES (?, ?, ?, ?, ?, 1, 'A', 1, 't') RETURNING file_id",
        {Ann(), folder, name, static_cast<std::int64_t>(versions.size()), versions.back()});
    for (std::size_t v = 0; v < versions.size(); ++v)
      Exec("INSERT INTO file_versions VALUES (?, ?, ?, 1, 1, 't', 'A')",
           {row.AsInt("file_id"), static_cast<std::int64_t>(v + 1), versions[v]});
  }

  test::TempDir dir_;
  std::unique_ptr<store::Database> db_;
  std::vector<std::int64_t> ids_;
  std::int64_t share_ = 0;
};

TEST_F(SharedObjectAccess, AMemberReadsTheVersionsOfTheSharedTreeAndNothingElseOfTheOwner) {
  struct Case {
    const char* what;
    std::int64_t reader;
    std::string key;
    bool allowed;
  };
  // Reading needs a member, a live file or version inside the shared tree, and a key that is
  // exactly owner id, underscore and content.
  const Case cases[] = {
      {"a member, the current version", Bob(), Key(Ann(), Content('2')), true},
      {"a member, an older version", Bob(), Key(Ann(), Content('1')), true},
      {"a member, a folder below the share", Bob(), Key(Ann(), Content('3')), true},
      {"a member, a folder beside the share", Bob(), Key(Ann(), Content('4')), false},
      {"a member, a content the owner does not have", Bob(), Key(Ann(), Content('9')), false},
      {"a member, not a content id", Bob(), Key(Ann(), "report"), false},
      {"a member, a key with more after the content", Bob(), Key(Ann(), Content('2') + "x"), false},
      {"no member", Cat(), Key(Ann(), Content('2')), false},
      {"the owner, any of its own", Ann(), Key(Ann(), Content('4')), true},
      {"the owner reads no member's", Ann(), Key(Bob(), Content('2')), false},
      {"a key named after no account", Bob(), "x_" + Content('2'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(MayReadSharedObject(*db_, c.reader, c.key), c.allowed) << c.what;
  // Reading is all: a member never writes or deletes the owner's objects.
  EXPECT_FALSE(MayAccessObject(*db_, std::nullopt, Bob(), Key(Ann(), Content('2')), ObjectAccess::Write));
  EXPECT_TRUE(MayAccessObject(*db_, std::nullopt, Bob(), Key(Ann(), Content('2')), ObjectAccess::Read));
}

TEST_F(SharedObjectAccess, AccessEndsWithTheMembershipTheFileOrTheShare) {
  const std::string report = Key(Ann(), Content('2'));
  ASSERT_TRUE(MayReadSharedObject(*db_, Bob(), report));

  // A deleted file, and a deleted folder's tree.
  Exec("UPDATE files SET act = 'D' WHERE file_name = 'report'", {});
  EXPECT_FALSE(MayReadSharedObject(*db_, Bob(), report));
  Exec("UPDATE files SET act = 'A' WHERE file_name = 'report'", {});
  // Deleting the folders of the tree ends access to deep's content in I.
  Exec("UPDATE subfolders SET act = 'D' WHERE folder_id IN ('D', 'I')", {});
  EXPECT_FALSE(MayReadSharedObject(*db_, Bob(), Key(Ann(), Content('3'))));
  Exec("UPDATE subfolders SET act = 'A'", {});

  // The member removed, the account that leaves, the share that ends.
  ASSERT_TRUE(RemoveShareMember(*db_, share_, 5));
  EXPECT_FALSE(MayReadSharedObject(*db_, Bob(), report));
  AddShareMember(*db_, share_, 5, "bob@example.com", "t");
  ASSERT_TRUE(MayReadSharedObject(*db_, Bob(), report));
  // Removing by account, as when Bob leaves, ends his access while the owner keeps hers.
  ASSERT_TRUE(RemoveMemberAccount(*db_, share_, *FindAccountById(*db_, Bob())));
  EXPECT_FALSE(MayReadSharedObject(*db_, Bob(), report));
  EXPECT_TRUE(MayReadSharedObject(*db_, Ann(), report));
  AddShareMember(*db_, share_, 5, "bob@example.com", "t");
  // Deleting the share ends access even with Bob just re-added.
  ASSERT_TRUE(DeleteShare(*db_, share_));
  EXPECT_FALSE(MayReadSharedObject(*db_, Bob(), report));
}

}  // namespace
}  // namespace vh::service
