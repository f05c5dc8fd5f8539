/*
 * Tests the record of folders bound on this computer. MadeHere holds only for the path last
 * recorded for a folder id and stops once ForgetBinding removes it. The default folder's two names
 * must match exactly. The fixture adds a watcherfolderlist row for F1 before each test.
 */
#include "store/local_bindings.h"

#include <gtest/gtest.h>

#include "store/schema.h"
#include "tests/support/temp_dir.h"

namespace vh::store {
namespace {

class LocalBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = OpenMainDatabase(dir_.Path());
    ASSERT_TRUE(db_->Execute("insert into watcherfolderlist(userid,foldername,folderid,pcid) values(1,'Docs','F1',2)"));
  }
  test::TempDir dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(LocalBindingsTest, AFolderIsMadeHereAtItsLatestPathOnlyUntilForgotten) {
  EXPECT_FALSE(MadeHere(*db_, "F1", "/srv/docs"));
  ASSERT_TRUE(RecordBinding(*db_, "F1", "/srv/docs"));
  EXPECT_TRUE(MadeHere(*db_, "F1", "/srv/docs"));
  // Recording again replaces the path rather than adding a second one.
  ASSERT_TRUE(RecordBinding(*db_, "F1", "/home/ada/docs"));
  EXPECT_FALSE(MadeHere(*db_, "F1", "/srv/docs"));
  EXPECT_TRUE(MadeHere(*db_, "F1", "/home/ada/docs"));
  ASSERT_TRUE(ForgetBinding(*db_, "F1"));
  EXPECT_FALSE(MadeHere(*db_, "F1", "/home/ada/docs"));
}

TEST_F(LocalBindingsTest, TheDefaultFolderIsKnownByEitherNameExactly) {
  for (const char* name : {"MyVaneHold", "My Vanehold"}) EXPECT_TRUE(IsDefaultFolderName(name)) << name;
  // Case and spacing must match exactly; a trailing space or an empty name is not the default.
  for (const char* name : {"My VaneHold", "my vanehold", "My Vanehold ", ""})
    EXPECT_FALSE(IsDefaultFolderName(name)) << name;
}

}  // namespace
}  // namespace vh::store
