#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sync/download_worker.h"
#include "tests/support/cut_off_server.h"
#include "tests/sync/download_fixture.h"

// A download that fails at any stage leaves the file it would have replaced as it was, and no
// temporary file behind.
namespace vh::sync::test {
namespace {

class DownloadStagesTest : public DownloadWorkerTest {};

TEST_F(DownloadStagesTest, AFailureAtEachStageLeavesNoTemporaryFile) {
  const std::string wanted = "the content the task names\n";
  const std::string wanted_md5 = base::MD5Hex(wanted);
  const std::string object_bytes = ObjectOf(wanted);
  const std::string half_reply = "HTTP/1.1 200 OK\r\nContent-Length: " +
                                 std::to_string(object_bytes.size()) + "\r\n\r\n" +
                                 object_bytes.substr(0, object_bytes.size() / 2);
  vh::test::CutOffServer cut_off(half_reply, false);
  objectstore::TS3Storage cut_off_store(account.public_key, account.private_key,
                                        EnvironmentFor(cut_off.Url()));

  const struct Case {
    const char* stage;
    std::function<void()> prepare;
    std::vector<std::string> tree_after;
  } cases[] = {
      {"decryption failure", [&] { StoreObject(wanted_md5, std::string(8, '\0') + std::string(12, 'z')); },
       {"file.txt"}},
      {"wrong digest", [&] { StoreObject(wanted_md5, ObjectOf("other content\n")); }, {"file.txt"}},
      {"target changed meanwhile",
       [&] {
         StoreObject(wanted_md5, object_bytes);
         // Before the content arrives the file gives way to a folder of the user's.
         while_content_arrives = [&] {
           std::filesystem::remove(root + "/file.txt");
           std::filesystem::create_directory(root + "/file.txt");
         };
       },
       {"file.txt"}},
      {"network failure mid-body",
       [&] {
         // Fetched from a store that closes the connection halfway; shut-down ends the repeats.
         // Last: the shut-down ends every transfer of the test.
         ctx = ContextWith(cut_off_store);
         int asked = 0;
         ctx->service_reachable = [&, asked](std::stop_token) mutable {
           if (++asked == 3) stop.request_stop();
           return true;
         };
       },
       {"file.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    std::filesystem::remove_all(root + "/file.txt");
    dir.WriteFile("Backup/file.txt", "old content");
    db->Execute("delete from localsynchronize");
    Index("file.txt", base::MD5Hex("old content"));
    c.prepare();

    DownloadFileWorker(*ctx, Task("file.txt", wanted_md5));

    EXPECT_EQ(Tree(), c.tree_after);
    if (std::filesystem::is_regular_file(root + "/file.txt")) {
      EXPECT_EQ(TempDir::ReadFile(root + "/file.txt"), "old content");
    }
    EXPECT_EQ(Events(), 0);
  }
}

}  // namespace
}  // namespace vh::sync::test
