#include <gtest/gtest.h>

#include "base/cipher.h"
#include "base/digest.h"
#include "objectstore/s3_storage.h"
#include "tests/objectstore/s3_storage_test_support.h"
#include "tests/support/service_fixture.h"
#include "web/account.h"
#include "web/web_context.h"

namespace vh::objectstore {
namespace {

// The client against the stand-in's own store, with the keys sign-in hands out.
TEST(S3StorageAgainstService, StoresFetchesAndIsConfinedToItsAccount) {
  vh::test::ServiceProcess service;
  vh::test::TempDir dir;
  web::WebContext web{service.Url(), service.CertPath(), dir.PathOf("VHConfig.ini"), {}};
  web::AccountInfo anna, bert;
  ASSERT_EQ(web::CreateUser(web, "anna@example.com", "Anna", "pw1", "PC", anna, {}), 1);
  ASSERT_EQ(web::CreateUser(web, "bert@example.com", "Bert", "pw2", "PC", bert, {}), 1);

  auto client_of = [&](const web::AccountInfo& who) {
    S3Environment env = test::EnvironmentFor(dir, service.S3Url());
    env.ca_file = service.CertPath();
    return TS3Storage(who.public_key, who.private_key, std::move(env));
  };
  TS3Storage anna_s3 = client_of(anna), bert_s3 = client_of(bert);

  const std::string content = "the content of a file\n";
  std::string plain = dir.WriteFile("plain.txt", content);
  std::string object_file = dir.PathOf("object");
  base::EncryptFile(plain, base::FileKeyOf("anna@example.com"), object_file, base::KeyType::Aes256);
  const std::string name = std::to_string(anna.account_number) + "_" + base::MD5File(plain);

  EXPECT_EQ(anna_s3.PutS3Object("vadire", name, object_file, true), 200);
  std::string restored = dir.PathOf("restored/sub/file.txt");
  EXPECT_EQ(test::GetDecrypted(anna_s3, "vadire", name, "anna@example.com", restored), 200);
  EXPECT_EQ(vh::test::TempDir::ReadFile(restored), content);

  // Another account may neither read, overwrite nor delete it.
  EXPECT_EQ(test::GetDecrypted(bert_s3, "vadire", name, "anna@example.com", dir.PathOf("stolen")), 403);
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("stolen")));
  EXPECT_EQ(bert_s3.PutS3Object("vadire", name, object_file, true), 403);
  EXPECT_EQ(bert_s3.DeleteS3Object("vadire", name), 403);

  std::string listing;
  ASSERT_TRUE(anna_s3.ListBucketItems("vadire", std::to_string(anna.account_number) + "_", listing));
  EXPECT_NE(listing.find(name), std::string::npos);
  EXPECT_EQ(anna_s3.DeleteS3Object("vadire", name), 204);
  EXPECT_EQ(test::GetDecrypted(anna_s3, "vadire", name, "anna@example.com", dir.PathOf("gone")), 404);
}

}  // namespace
}  // namespace vh::objectstore
