/*
 * Tests the openers that reach a path only beneath an already open root folder, refusing a
 * symbolic link at any step, "..", ".", empty components and absolute names. A shared fixture
 * builds a root with a file, links pointing outside and a dangling link, then opens the root with
 * O_PATH. Every case also checks that the outside folder stayed as it was. One table of cases runs
 * against both OpenBeneath and OpenBeneathByComponents through a parameterised suite. A forked
 * child forbids openat2 with a seccomp filter to show OpenBeneath still answers, and further tests
 * cover MakeFoldersBeneath and the overloads that take the root as a path.
 */
#include "platform/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>

#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A root holding a/b/file.txt, links to a folder and a file outside it, a dangling link, and the
// outside folder with its secret.
class BeneathTest : public testing::Test {
 protected:
  // The links have absolute targets, so following any of them leaves the root. The dangling one
  // names a file in the outside folder, so creating through it would show up in
  // ExpectOutsideUntouched's count.
  void SetUp() override {
    dir.WriteFile("root/a/b/file.txt", "inside");
    dir.WriteFile("outside/secret.txt", "secret");
    fs::create_directory_symlink(dir.PathOf("outside"), dir.PathOf("root/a/to-folder"));
    fs::create_symlink(dir.PathOf("outside/secret.txt"), dir.PathOf("root/a/to-file"));
    fs::create_symlink(dir.PathOf("outside/planted.txt"), dir.PathOf("root/a/dangling"));
    // O_PATH gives a handle used only as the base of the relative lookups. The ASSERT stops the
    // test before any case runs against an invalid descriptor.
    root.Reset(open(dir.PathOf("root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(root.Valid());
  }
  // The outside folder holds its secret alone: nothing was made or changed there.
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(TempDir::ReadFile(dir.PathOf("outside/secret.txt")), "secret");
    // A count of 1 catches any file created there, such as planted.txt made through the dangling
    // link.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.PathOf("outside")), fs::directory_iterator()), 1);
  }

  TempDir dir;
  UniqueFd root;
};

// Reads until read returns 0 at end of file or -1 on error, so an error only ends the text early.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

using Opener = Beneath (*)(int, std::string_view, int, mode_t);

struct OpenCase {
  const char* what;
  const char* relative;
  int flags;
  BeneathProblem problem;
  int error = 0;  // checked for kFailed
};

// kFolder demands a folder, so a regular file at that name fails with ENOTDIR. kCreate uses
// O_EXCL, so it fails on any existing name instead of opening it.
constexpr int kFolder = O_PATH | O_DIRECTORY;
constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL;

// Rows run in order within one fixture, so "new file" leaves a/b/new.txt behind for the check
// after the loop. ".." and "." are refused even when the result would stay inside. A dangling link
// is refused rather than created through, even without O_EXCL.
const OpenCase kOpenCases[] = {
    {"plain file", "a/b/file.txt", O_RDONLY, BeneathProblem::kNone},
    {"plain folder", "a/b", kFolder, BeneathProblem::kNone},
    {"the root itself", "", kFolder, BeneathProblem::kNone},
    {"new file", "a/b/new.txt", kCreate, BeneathProblem::kNone},
    {"link to a file, last", "a/to-file", O_RDONLY, BeneathProblem::kLink},
    {"link to a file, as a path", "a/to-file", O_PATH, BeneathProblem::kLink},
    {"link to a folder, last", "a/to-folder", kFolder, BeneathProblem::kLink},
    {"link in the middle", "a/to-folder/secret.txt", O_RDONLY, BeneathProblem::kLink},
    {"new file through a link", "a/to-folder/new.txt", kCreate, BeneathProblem::kLink},
    {"dangling link made a file", "a/dangling", O_WRONLY | O_CREAT, BeneathProblem::kLink},
    {"..", "a/../../outside/secret.txt", O_RDONLY, BeneathProblem::kNotBelow},
    {".. that stays inside", "a/../a/b/file.txt", O_RDONLY, BeneathProblem::kNotBelow},
    {".", "./a/b/file.txt", O_RDONLY, BeneathProblem::kNotBelow},
    {"empty component", "a//b/file.txt", O_RDONLY, BeneathProblem::kNotBelow},
    {"absolute name", "/etc/passwd", O_RDONLY, BeneathProblem::kNotBelow},
    {"missing component", "a/missing/file.txt", O_RDONLY, BeneathProblem::kMissing},
    {"missing file", "a/b/missing.txt", O_RDONLY, BeneathProblem::kMissing},
    {"file on the way", "a/b/file.txt/x", O_RDONLY, BeneathProblem::kFailed, ENOTDIR},
    {"file asked to be a folder", "a/b/file.txt", kFolder, BeneathProblem::kFailed, ENOTDIR},
};

// Each case against openat2 (where the kernel has it) and against the walk it falls back to.
class OpenBeneathTest : public BeneathTest, public testing::WithParamInterface<Opener> {};

TEST_P(OpenBeneathTest, ReachesPlainEntriesAndNeverFollowsALink) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.what);
    // The mode 0600 matters only for the rows that create a file.
    const Beneath opened = GetParam()(root.Get(), c.relative, c.flags, 0600);
    EXPECT_EQ(opened.problem, c.problem);
    EXPECT_EQ(opened.Ok(), c.problem == BeneathProblem::kNone);
    if (c.problem == BeneathProblem::kFailed) {
      EXPECT_EQ(opened.error, c.error);
    }
    // Checked after every row, so SCOPED_TRACE names the first row that changed anything outside.
    ExpectOutsideUntouched();
  }
  const Beneath file = GetParam()(root.Get(), "a/b/file.txt", O_RDONLY, 0);
  ASSERT_TRUE(file.Ok());
  EXPECT_EQ(ReadAll(file.fd.Get()), "inside");
  // new.txt exists only because the "new file" row created it through the opener under test.
  EXPECT_TRUE(fs::is_regular_file(dir.PathOf("root/a/b/new.txt")));
}

// The name generator labels the two instances by parameter index, in the order given to Values.
INSTANTIATE_TEST_SUITE_P(Openers, OpenBeneathTest,
                         testing::Values(Opener{&OpenBeneath}, Opener{&OpenBeneathByComponents}),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "Openat2" : "ByComponents");
                         });

// Makes every later openat2 of this process fail with ENOSYS, as on a kernel before 5.6.
bool RefuseOpenat2() {
  // The filter loads the system call number from seccomp_data, answers openat2 with ENOSYS as its
  // error and allows every other call.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // PR_SET_NO_NEW_PRIVS comes first because an unprivileged process may not install a filter
  // otherwise. Once installed, the filter binds the process for the rest of its life, which is why
  // it is applied only inside the death-test child.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(BeneathTest, AKernelWithoutOpenat2GetsTheWalkInstead) {
  // Runs in the child that EXPECT_EXIT forks, so the filter never reaches the test process. Exit
  // codes 2, 1 and 0 tell apart a filter that failed to install, a wrong answer and success.
  const auto run = [this] {
    if (!RefuseOpenat2()) _exit(2);
    const bool plain = OpenBeneath(root.Get(), "a/b/file.txt", O_RDONLY).Ok();
    // The fallback must refuse a link in the middle as well as open a plain path.
    const bool link = OpenBeneath(root.Get(), "a/to-folder/secret.txt", O_RDONLY).problem == BeneathProblem::kLink;
    _exit(plain && link ? 0 : 1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(BeneathTest, MakesMissingFoldersButNoneBehindALink) {
  // Unlike the openers, MakeFoldersBeneath creates a missing final folder instead of reporting it,
  // and folders already present count as success.
  const struct {
    const char* what;
    const char* relative;
    BeneathProblem problem;
  } cases[] = {
      {"new nested folders", "a/new/deeper", BeneathProblem::kNone},
      {"folders that are there", "a/b", BeneathProblem::kNone},
      {"through a link", "a/to-folder/new", BeneathProblem::kLink},
      {"in place of a dangling link", "a/dangling/new", BeneathProblem::kLink},
      {"..", "a/../../outside/new", BeneathProblem::kNotBelow},
      {"absolute name", "/tmp/new", BeneathProblem::kNotBelow},
      {"below a file", "a/b/file.txt/new", BeneathProblem::kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Beneath made = MakeFoldersBeneath(root.Get(), c.relative);
    EXPECT_EQ(made.problem, c.problem);
    if (made.Ok()) {
      // Prefixing "root/" rebuilds the real path on disk for the check.
      EXPECT_TRUE(fs::is_directory(dir.PathOf("root/") + c.relative));
    }
    ExpectOutsideUntouched();
  }
  // planted.txt would appear if anything had been made through the dangling link.
  EXPECT_FALSE(fs::exists(dir.PathOf("outside/planted.txt")));
}

// The path overloads require the target to lie under the root. A trailing slash on the root is
// accepted and the root itself may be opened, but a sibling that only shares a prefix, such as
// root-other, is refused.
TEST_F(BeneathTest, PathsAreTakenRelativeToTheRootsPath) {
  const std::string root_path = dir.PathOf("root");
  EXPECT_TRUE(OpenBeneath(root_path, root_path + "/a/b/file.txt", O_RDONLY).Ok());
  EXPECT_TRUE(OpenBeneath(root_path + "/", root_path + "/a/b/file.txt", O_RDONLY).Ok());
  EXPECT_TRUE(OpenBeneath(root_path, root_path, kFolder).Ok());
  // The root may itself be reached through a link; what lies below it may not.
  EXPECT_TRUE(OpenBeneath(root_path + "/a/to-folder", dir.PathOf("root/a/to-folder/secret.txt"), O_RDONLY).Ok());
  EXPECT_EQ(OpenBeneath(root_path, root_path + "/a/to-folder/secret.txt", O_RDONLY).problem,
            BeneathProblem::kLink);
  EXPECT_EQ(OpenBeneath(root_path, dir.PathOf("outside/secret.txt"), O_RDONLY).problem,
            BeneathProblem::kNotBelow);
  EXPECT_EQ(OpenBeneath(root_path, root_path + "-other/file.txt", O_RDONLY).problem,
            BeneathProblem::kNotBelow);
  // An empty root matches nothing, and a root that does not exist is reported as missing rather
  // than as not below.
  EXPECT_EQ(OpenBeneath("", root_path + "/a/b/file.txt", O_RDONLY).problem, BeneathProblem::kNotBelow);
  EXPECT_EQ(OpenBeneath(dir.PathOf("gone"), dir.PathOf("gone/file.txt"), O_RDONLY).problem,
            BeneathProblem::kMissing);
  EXPECT_TRUE(MakeFoldersBeneath(root_path, root_path + "/x/y").Ok());
  EXPECT_EQ(MakeFoldersBeneath(root_path, root_path + "/a/to-folder/y").problem, BeneathProblem::kLink);
  ExpectOutsideUntouched();
}

}  // namespace
}  // namespace vh::platform
