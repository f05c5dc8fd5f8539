#include "watch/content_identity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "base/digest.h"
#include "tests/support/temp_dir.h"

namespace vh::watch {
namespace {

TEST(IdentifyContentBelowTest, AFileAtRestIsSteadyWithItsDigestAndSize) {
  test::TempDir dir;
  const std::string path = dir.WriteFile("notes.txt", "twelve bytes");

  const std::optional<ContentIdentity> identity = IdentifyContentBelow(dir.Path(), path);

  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->md5, base::MD5Hex("twelve bytes"));
  EXPECT_EQ(identity->size, 12);
  EXPECT_TRUE(identity->steady);
  EXPECT_FALSE(IdentifyContentBelow(dir.Path(), dir.PathOf("missing.txt")));
}

// An editor saving in place truncates the file, then writes it. A size taken at one of those
// moments and a digest taken at the other named a content that was never stored, so the size and
// digest of every identity given as steady must describe the same bytes.
TEST(IdentifyContentBelowTest, AFileRewrittenWhileReadIsNeverGivenAsSteadyWithAMixedIdentity) {
  test::TempDir dir;
  const std::string content(256 * 1024, 'x');
  const std::string path = dir.WriteFile("saved.txt", content);
  std::atomic<bool> done{false};
  std::thread editor([&] {
    while (!done) std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  });

  int steady = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::optional<ContentIdentity> identity = IdentifyContentBelow(dir.Path(), path);
    ASSERT_TRUE(identity);
    if (!identity->steady) continue;
    ++steady;
    ASSERT_LE(identity->size, static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(identity->md5, base::MD5Hex(std::string_view(content).substr(0, identity->size)))
        << "size " << identity->size;
    if (HasFailure()) break;
  }
  done = true;
  editor.join();
  RecordProperty("steady", steady);
}

}  // namespace
}  // namespace vh::watch
