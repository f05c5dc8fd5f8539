/*
 * Tests file encryption streams. An object is an 8-byte little-endian plaintext length followed by
 * the content encrypted in 16-byte ECB blocks, so its size is 8 plus the length rounded up to 16.
 * Encrypt reads the source from offset zero and writes at the destination's position. Decrypt
 * writes at the destination's position, cuts what follows and restores that position. The file
 * wrappers create destinations with mode 0600, refuse to write over their source even through a
 * hard link, and remove a destination they fail to fill.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/cipher.h"
#include "base/digest.h"
#include "tests/base/test_bytes.h"

namespace vh::base {
namespace {

using testing::PseudoRandomBytes;
using testing::WriteBytes;

// Passed as is to every stream call; PrepareKey turns it into the key that EncryptBlocksEcb takes
// to build the expected body.
const std::string kKey = "9e107d9d372bb6826bd81d3542a419d6";  // a file key: 32 characters

// Owns one descriptor opened with O_CLOEXEC, and mode 0600 for a file it creates; a failed open
// fails the test.
class Fd {
 public:
  Fd(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0) << path;
  }
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads the first eight bytes as a little-endian length, so an object starting with byte 0x11 and
// seven zero bytes gives 17.
std::uint64_t HeaderOf(const std::string& object) {
  std::uint64_t length = 0;
  for (int i = 7; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(object[i]);
  return length;
}

// Writes the length low byte first, the inverse of HeaderOf.
std::string Header(std::uint64_t length) {
  std::string header;
  for (int i = 0; i < 8; ++i) header += static_cast<char>(length >> (8 * i));
  return header;
}

// Runs `operation` and returns the CipherError text, or "" when nothing was raised.
template <typename Operation>
std::string ErrorOf(Operation operation) {
  try {
    operation();
  } catch (const CipherError& e) {
    // Any other exception type passes through and fails the test.
    return e.what();
  }
  return "";
}

TEST(CipherStream, ObjectLayoutAndRoundTripForSizesAroundBlockAndChunkEdges) {
  test::TempDir folder;
  const std::string prepared = PrepareKey(kKey, KeyType::Aes256);
  // Sizes straddle the 16-byte block and the 1 MiB chunk; (5u << 19) + 3 is 2.5 MiB plus 3 bytes,
  // so it crosses chunks and ends in a partial block.
  for (const std::size_t size : {0u, 1u, 5u, 15u, 16u, 17u, 31u, 32u, (1u << 20) - 1, 1u << 20,
                                 (1u << 20) + 1, (5u << 19) + 3}) {
    SCOPED_TRACE(size);
    const std::string content = PseudoRandomBytes(size, static_cast<unsigned>(size));
    WriteBytes(folder.PathOf("plain"), content);
    {
      Fd source(folder.PathOf("plain"), O_RDONLY);
      Fd dest(folder.PathOf("object"), O_WRONLY | O_CREAT | O_TRUNC);
      EncryptStream(source.get(), kKey, dest.get(), KeyType::Aes256);
    }
    const std::string object = test::TempDir::ReadFile(folder.PathOf("object"));
    // For 17 bytes: 8 + 16 * ((17 + 15) / 16) = 8 + 32 = 40; for 0 bytes the object is the header
    // alone.
    ASSERT_EQ(object.size(), 8 + 16 * ((size + 15) / 16));
    EXPECT_EQ(HeaderOf(object), size);
    EXPECT_EQ(object.substr(8), EncryptBlocksEcb(prepared, content));
    {
      Fd source(folder.PathOf("object"), O_RDONLY);
      Fd dest(folder.PathOf("back"), O_RDWR | O_CREAT | O_TRUNC);
      DecryptStream(source.get(), kKey, dest.get(), KeyType::Aes256);
      // Decrypt leaves the destination's position where it found it, here 0.
      EXPECT_EQ(::lseek(dest.get(), 0, SEEK_CUR), 0);
    }
    EXPECT_EQ(test::TempDir::ReadFile(folder.PathOf("back")), content);
  }
}

TEST(CipherStream, SeventeenBytesGiveTwoBlocksAndComeBackExactly) {
  test::TempDir folder;
  const std::string content = "seventeen bytes!!";
  ASSERT_EQ(content.size(), 17u);
  WriteBytes(folder.PathOf("plain"), content);
  EncryptFile(folder.PathOf("plain"), kKey, folder.PathOf("object"), KeyType::Aes256);
  const std::string object = test::TempDir::ReadFile(folder.PathOf("object"));
  EXPECT_EQ(object.size(), 8u + 32u);
  EXPECT_EQ(object.substr(0, 8), Header(17));
  DecryptFile(folder.PathOf("object"), kKey, folder.PathOf("back"), KeyType::Aes256);
  EXPECT_EQ(test::TempDir::ReadFile(folder.PathOf("back")), content);
}

TEST(CipherStream, EncryptReadsTheWholeSourceAndWritesAtTheDestPosition) {
  test::TempDir folder;
  WriteBytes(folder.PathOf("plain"), "content read from offset zero");
  WriteBytes(folder.PathOf("object"), "LEAD");
  Fd source(folder.PathOf("plain"), O_RDONLY);
  Fd dest(folder.PathOf("object"), O_WRONLY);
  // The source sits at its end, yet all 29 bytes are expected, so encrypt must read from offset
  // zero itself.
  ASSERT_GT(::lseek(source.get(), 0, SEEK_END), 0);  // a source left at its end
  // The destination sits at offset 4, after LEAD, and the object must follow LEAD rather than
  // replace it.
  ASSERT_EQ(::lseek(dest.get(), 0, SEEK_END), 4);
  EncryptStream(source.get(), kKey, dest.get(), KeyType::Aes128);
  const std::string object = test::TempDir::ReadFile(folder.PathOf("object"));
  EXPECT_EQ(object.substr(0, 4), "LEAD");
  EXPECT_EQ(object.substr(4, 8), Header(29));
  EXPECT_EQ(object.substr(12),
            EncryptBlocksEcb(PrepareKey(kKey, KeyType::Aes128), "content read from offset zero"));
}

TEST(CipherStream, EncryptFileFromADescriptorWritesAPrivateObjectAndLeavesTheSourceOpen) {
  test::TempDir folder;
  WriteBytes(folder.PathOf("plain"), "seventeen bytes!!");
  Fd source(folder.PathOf("plain"), O_RDONLY);
  ASSERT_GT(::lseek(source.get(), 0, SEEK_END), 0);
  EncryptFile(source.get(), kKey, folder.PathOf("object"), KeyType::Aes256);
  DecryptFile(folder.PathOf("object"), kKey, folder.PathOf("back"), KeyType::Aes256);
  EXPECT_EQ(test::TempDir::ReadFile(folder.PathOf("back")), "seventeen bytes!!");
  struct stat info {};
  ASSERT_EQ(::stat(folder.PathOf("object").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // F_GETFD returns FD_CLOEXEC only while the descriptor is open, so EncryptFile did not close the
  // caller's source.
  EXPECT_EQ(::fcntl(source.get(), F_GETFD), FD_CLOEXEC);  // still open
  // Never over its own source.
  EXPECT_THROW(EncryptFile(source.get(), kKey, folder.PathOf("plain"), KeyType::Aes256), CipherError);
  EXPECT_EQ(test::TempDir::ReadFile(folder.PathOf("plain")), "seventeen bytes!!");
}

TEST(CipherStream, DecryptKeepsBytesBeforeThePositionAndCutsTheRest) {
  test::TempDir folder;
  WriteBytes(folder.PathOf("plain"), "new tail");
  EncryptFile(folder.PathOf("plain"), kKey, folder.PathOf("object"), KeyType::Aes192);
  WriteBytes(folder.PathOf("target"), "PREFIX and a long old tail that must disappear");
  Fd source(folder.PathOf("object"), O_RDONLY);
  Fd dest(folder.PathOf("target"), O_RDWR);
  // Position 6 is just after PREFIX: decrypt writes "new tail" there, cuts the old tail and
  // restores the position to 6.
  ASSERT_EQ(::lseek(dest.get(), 6, SEEK_SET), 6);
  DecryptStream(source.get(), kKey, dest.get(), KeyType::Aes192);
  EXPECT_EQ(::lseek(dest.get(), 0, SEEK_CUR), 6);
  EXPECT_EQ(test::TempDir::ReadFile(folder.PathOf("target")), "PREFIXnew tail");
}

TEST(CipherStream, MalformedObjectsFailBeforeAnythingIsWritten) {
  const std::string blocks = EncryptBlocksEcb(PrepareKey(kKey, KeyType::Aes256), std::string(32, 'p'));
  struct Case {
    const char* what;
    std::string object;
  };
  // 20 bytes is no whole number of blocks; 33 needs three blocks but two follow; (3u << 19) + 1
  // needs one block more than the 1.5 MiB body holds; the last two lack a full header.
  const Case cases[] = {
      {"body of 20 bytes", Header(20) + std::string(20, 'b')},
      {"header claims more than the body", Header(33) + blocks},
      {"header claims far more", Header(UINT64_MAX) + blocks},
      // Past the first chunk: without the size check the first chunk would already be written.
      {"long body, header one byte over", Header((3u << 19) + 1) + std::string(3u << 19, 'b')},
      {"shorter than a header", "short"},
      {"empty", ""},
  };
  test::TempDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder.PathOf("object"), c.object);
    WriteBytes(folder.PathOf("target"), "existing");
    Fd source(folder.PathOf("object"), O_RDONLY);
    Fd dest(folder.PathOf("target"), O_WRONLY);
    // The target holds "existing" with its position at the end, so any write would show in the
    // file.
    ASSERT_EQ(::lseek(dest.get(), 0, SEEK_END), 8);
    EXPECT_EQ(ErrorOf([&] { DecryptStream(source.get(), kKey, dest.get(), KeyType::Aes256); }),
              kDecryptStreamError);
    EXPECT_EQ(test::TempDir::ReadFile(folder.PathOf("target")), "existing");
  }
}

TEST(CipherStream, AbsentDestIsReportedAsNotCreated) {
  test::TempDir folder;
  WriteBytes(folder.PathOf("plain"), "x");
  Fd source(folder.PathOf("plain"), O_RDONLY);
  // A destination of -1 gives kDestNotCreated in both directions, not a stream error.
  EXPECT_EQ(ErrorOf([&] { EncryptStream(source.get(), kKey, -1, KeyType::Aes256); }), kDestNotCreated);
  EXPECT_EQ(ErrorOf([&] { DecryptStream(source.get(), kKey, -1, KeyType::Aes256); }), kDestNotCreated);
}

TEST(CipherStream, SourcesAndDestsThatCannotBeUsedAreStreamErrors) {
  test::TempDir folder;
  WriteBytes(folder.PathOf("plain"), "some content");
  EncryptFile(folder.PathOf("plain"), kKey, folder.PathOf("object"), KeyType::Aes256);
  int pipe_fds[2];
  // With the write end closed, reading the pipe gives end of file at once.
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::close(pipe_fds[1]);
  // A pipe has no size for the header; it must not pass as empty content.
  Fd sink(folder.PathOf("sink"), O_WRONLY | O_CREAT);
  EXPECT_EQ(ErrorOf([&] { EncryptStream(pipe_fds[0], kKey, sink.get(), KeyType::Aes256); }),
            kEncryptStreamError);
  EXPECT_EQ(ErrorOf([&] { DecryptStream(pipe_fds[0], kKey, sink.get(), KeyType::Aes256); }),
            kDecryptStreamError);
  ::close(pipe_fds[0]);
  // Neither failed call wrote anything to the sink.
  EXPECT_EQ(test::TempDir::ReadFile(folder.PathOf("sink")), "");
  // A destination open for reading only cannot take the bytes.
  Fd plain(folder.PathOf("plain"), O_RDONLY);
  Fd object(folder.PathOf("object"), O_RDONLY);
  Fd read_only(folder.PathOf("sink"), O_RDONLY);
  EXPECT_EQ(ErrorOf([&] { EncryptStream(plain.get(), kKey, read_only.get(), KeyType::Aes256); }),
            kEncryptStreamError);
  EXPECT_EQ(ErrorOf([&] { DecryptStream(object.get(), kKey, read_only.get(), KeyType::Aes256); }),
            kDecryptStreamError);
}

TEST(CipherStream, FileWrappersCreatePrivateDestinations) {
  test::TempDir folder;
  const std::string content = PseudoRandomBytes(100, 1);
  WriteBytes(folder.PathOf("plain"), content);
  EncryptFile(folder.PathOf("plain"), kKey, folder.PathOf("object"), KeyType::Aes256);
  DecryptFile(folder.PathOf("object"), kKey, folder.PathOf("back"), KeyType::Aes256);
  EXPECT_EQ(test::TempDir::ReadFile(folder.PathOf("back")), content);
  for (const char* name : {"object", "back"}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.PathOf(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST(CipherStream, FileWrappersRemoveTheDestinationWhenTheyFail) {
  test::TempDir folder;
  WriteBytes(folder.PathOf("broken"), Header(20) + std::string(20, 'b'));
  EXPECT_EQ(ErrorOf([&] {
              DecryptFile(folder.PathOf("broken"), kKey, folder.PathOf("out"), KeyType::Aes256);
            }),
            kDecryptStreamError);
  EXPECT_FALSE(std::filesystem::exists(folder.PathOf("out")));
  EXPECT_EQ(ErrorOf([&] {
              // A missing source is a stream error, not a destination error, and still leaves no
              // out behind.
              EncryptFile(folder.PathOf("missing"), kKey, folder.PathOf("out"), KeyType::Aes256);
            }),
            kEncryptStreamError);
  EXPECT_FALSE(std::filesystem::exists(folder.PathOf("out")));
  EXPECT_EQ(ErrorOf([&] {
              EncryptFile(folder.PathOf("broken"), kKey, folder.PathOf("no/such/folder"), KeyType::Aes256);
            }),
            kDestNotCreated);
}

TEST(CipherStream, FileWrappersNeverWriteOverTheirSource) {
  test::TempDir folder;
  const std::string content = "precious";
  WriteBytes(folder.PathOf("plain"), content);
  // The hard link gives the same file a second name, so the wrappers must compare files, not path
  // strings.
  ASSERT_EQ(::link(folder.PathOf("plain").c_str(), folder.PathOf("alias").c_str()), 0);
  for (const char* dest : {"plain", "alias"}) {
    EXPECT_EQ(ErrorOf([&] {
                EncryptFile(folder.PathOf("plain"), kKey, folder.PathOf(dest), KeyType::Aes256);
              }),
              kDestNotCreated);
    EXPECT_EQ(ErrorOf([&] {
                DecryptFile(folder.PathOf("plain"), kKey, folder.PathOf(dest), KeyType::Aes256);
              }),
              kDestNotCreated);
    // The source keeps its bytes after every refused call.
    EXPECT_EQ(test::TempDir::ReadFile(folder.PathOf("plain")), content);
  }
}

TEST(CipherStream, WrongKeyGivesOtherBytesNotTheContent) {
  test::TempDir folder;
  const std::string content = PseudoRandomBytes(40, 2);
  WriteBytes(folder.PathOf("plain"), content);
  EncryptFile(folder.PathOf("plain"), kKey, folder.PathOf("object"), KeyType::Aes256);
  // Decryption has no check on the key, so another key still gives a file of the same length, only
  // with other bytes.
  DecryptFile(folder.PathOf("object"), FileKeyOf("someone else"), folder.PathOf("back"), KeyType::Aes256);
  const std::string back = test::TempDir::ReadFile(folder.PathOf("back"));
  EXPECT_EQ(back.size(), content.size());
  EXPECT_NE(back, content);
}

}  // namespace
}  // namespace vh::base
