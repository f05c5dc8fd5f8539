// The share of one folder against the real stand-in: what a folder not shared yet would become,
// the address offered then being the one the share gets, and who lists the shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "app/client_api.h"
#include "tests/app/service_api_fixture.h"

namespace vh::app {
namespace {

// Each test starts signed in as Eve with one row in folderlist that registers a real local
// directory, Docs, under the service's root folder id.
class ShareCommandsTest : public ServiceApiTest {
 protected:
  void SetUp() override {
    ServiceApiTest::SetUp();
    Register();
    Controller& c = *controller;
    // The folder id comes straight from the service's own database, so the local row names a
    // folder the service knows; the first test expects this id back.
    root = store::Database::Open(service.DataDir() + "/service.db", "")->QueryText("select folder_id from folders");
    std::filesystem::create_directories(folder);
    // Without this row OpenFolderShare has no backup folder to match, as the third test shows for
    // unregistered paths.
    ASSERT_TRUE(c.SqliteDB->Execute(
        "insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act) values(?,?,'','Docs',?,'A')",
        {c.identity.account_number, root, folder}));
  }
  // Blocks until the asynchronous callback answers, so each call sees the state the previous one
  // left.
  FolderShare Open(const std::string& path) {
    return Await<FolderShare>([&](auto done) { api->OpenFolderShare(path, done); });
  }
  // Shares the fixture folder with no members and remark "hello", offering token as its address;
  // the outcome's token shows whether the offer was kept.
  ShareFolderOutcome Share(const std::string& token) {
    return Await<ShareFolderOutcome>([&](auto done) { api->ShareFolder({folder, {}, "hello", token}, done); });
  }

  std::string root;
  const std::string folder = dir.PathOf("Docs");
};

TEST_F(ShareCommandsTest, AFolderNotSharedYetGetsTheAddressItWasOfferedAndIsThenFoundShared) {
  const FolderShare offered = Open(folder);
  ASSERT_EQ(offered.result, ShareResult::kDone);
  EXPECT_FALSE(offered.shared);
  EXPECT_EQ(offered.share.share_id, 0);
  EXPECT_EQ(offered.share.folder_id, root);
  EXPECT_EQ(offered.share.folder_name, "Docs");
  EXPECT_TRUE(offered.share.members.empty());
  EXPECT_TRUE(std::regex_match(offered.share.token, std::regex("[0-9a-f]{32}"))) << offered.share.token;
  EXPECT_EQ(offered.share.url, service.Url() + "/folder/" + offered.share.token);
  EXPECT_EQ(offered.account_name, "eve@example.com");
  EXPECT_EQ(offered.display_name, "Eve");
  // Another look offers another address: nothing was reserved.
  EXPECT_NE(Open(folder).share.token, offered.share.token);

  // Sharing with the earlier offer keeps that token, so the address shown before sharing is the
  // one the share gets.
  const ShareFolderOutcome made = Share(offered.share.token);
  ASSERT_EQ(made.result, ShareResult::kDone);
  EXPECT_TRUE(made.created);
  EXPECT_EQ(made.share.token, offered.share.token);

  const FolderShare shared = Open(folder);
  ASSERT_EQ(shared.result, ShareResult::kDone);
  EXPECT_TRUE(shared.shared);
  EXPECT_EQ(shared.share.share_id, made.share.share_id);
  EXPECT_EQ(shared.share.url, offered.share.url);
  EXPECT_EQ(shared.share.remark, "hello");
  ASSERT_EQ(shared.share.members.size(), 1u);
  // The single member is the owner, with contact id 0 and her account name.
  EXPECT_EQ(shared.share.members[0].contact_id, 0);
  EXPECT_EQ(shared.share.members[0].email, "eve@example.com");
}

TEST_F(ShareCommandsTest, AnOfferedAddressThatCouldNotBeMadeHereIsReplaced) {
  // None of these is 32 lowercase hex characters, so each is replaced; unsharing after each round
  // lets the next one share the folder again.
  for (const std::string token : {"../../x", "ABCDEF0123456789ABCDEF0123456789", "abc"}) {
    const ShareFolderOutcome made = Share(token);
    ASSERT_EQ(made.result, ShareResult::kDone) << token;
    EXPECT_TRUE(std::regex_match(made.share.token, std::regex("[0-9a-f]{32}"))) << made.share.token;
    ASSERT_EQ(Await<ShareResult>([&](auto done) { api->Unshare(folder, done); }), ShareResult::kDone);
  }
}

TEST_F(ShareCommandsTest, AFolderThatIsNoBackupFolderHereHasNoShare) {
  // Only the registered path itself counts: an empty path, an unregistered sibling and a path
  // inside the folder all fail.
  for (const std::string& path : {std::string(), dir.PathOf("Elsewhere"), folder + "/inner"})
    EXPECT_EQ(Open(path).result, ShareResult::kNotABackupFolder) << path;
}

TEST_F(ShareCommandsTest, TheListingSaysWhoListedIt) {
  const ShareListing listing = Await<ShareListing>([&](auto done) { api->ListShares(done); });
  ASSERT_EQ(listing.result, ShareResult::kDone);
  EXPECT_EQ(listing.account_id, controller->identity.account_number);
  EXPECT_NE(listing.account_id, 0);
  EXPECT_EQ(listing.account_name, "eve@example.com");
  EXPECT_EQ(listing.display_name, "Eve");
}

// Without Register() in SetUp, the controller has no account yet.
class ShareCommandsSignedOutTest : public ServiceApiTest {};

TEST_F(ShareCommandsSignedOutTest, NothingIsOpenedBeforeTheFirstSignIn) {
  const FolderShare opened = Await<FolderShare>([&](auto done) { api->OpenFolderShare(dir.PathOf("Docs"), done); });
  EXPECT_EQ(opened.result, ShareResult::kNotSignedIn);
  // A listing before any sign-in reports account 0.
  EXPECT_EQ(Await<ShareListing>([&](auto done) { api->ListShares(done); }).account_id, 0);
}

}  // namespace
}  // namespace vh::app
