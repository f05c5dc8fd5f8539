#include "sync/reconciliation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <string>

#include "storage/digest.h"
#include "tests/sync/upload_fixture.h"

namespace vh::sync::testing {
namespace {

// Start-up reconciliation of the bound backup folder, on a real main database and real files,
// against the real stand-in service.
class ReconciliationTest : public RegisteredWorldTest {
 protected:
  // A name the index download recorded as deleted on the service at its last version `content`.
  void IndexDeleted(const std::string& name, const std::string& content) {
    world->db->Execute("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,"
                       "filesize,pcid) values(?,?,?,'','D',?,2,?,?)",
                       {world->userid, storage::MD5Hex(content), world->folder_id, name,
                        static_cast<std::int64_t>(content.size()), world->pcid + 1});
  }
  bool Reconcile() {
    std::mutex lock;
    WorkerContext ctx = world->Context();
    return ReconcileBackupFolder(ctx, {world->folder_id, world->folder}, lock, [](const std::string&) {});
  }
  bool Exists(const std::string& name) const {
    struct stat info {};
    return lstat((world->folder + "/" + name).c_str(), &info) == 0;
  }
};

// Edited and then deleted on another computer while this one was off: any version the service
// stored for the name is a stale copy here; only a content it never saw is an edit to keep.
TEST_F(ReconciliationTest, AFileDeletedElsewhereGoesUnlessItHoldsAContentTheServiceNeverStored) {
  struct Case {
    const char* name;
    const char* on_disk;
    bool deleted;
  };
  const Case cases[] = {
      {"last.txt", "last version", true},
      {"earlier.txt", "first version", true},
      {"edited.txt", "edited here", false},
  };
  for (const Case& c : cases) {
    StoreVersion(c.name, "first version", 0);
    StoreVersion(c.name, "last version", 1);
    IndexDeleted(c.name, "last version");
    world->Write(c.name, c.on_disk);
  }

  ASSERT_TRUE(Reconcile());

  const auto uploads = world->engine.UploadFileList.Collect([](const TUploadFileInfo& t) { return t.FileName; });
  for (const Case& c : cases) {
    EXPECT_EQ(Exists(c.name), !c.deleted) << c.name;
    EXPECT_EQ(world->Rows("select 1 from localsynchronize where filename = ?", {c.name}), c.deleted ? 0 : 1)
        << c.name;
  }
  EXPECT_EQ(uploads, std::vector<std::string>{"edited.txt"});
  EXPECT_EQ(world->engine.nDeleteFileCount.load(), 2);
}

}  // namespace
}  // namespace vh::sync::testing
