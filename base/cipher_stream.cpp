#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "base/aes_ecb.h"
#include "base/cipher.h"

namespace vh::base {
namespace {

// Big enough to keep system-call overhead far below the cipher's cost, small enough to stay in
// the CPU cache and keep memory use flat.
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kHeaderSize = 8;

bool ReadFullyAt(int fd, unsigned char* buffer, std::size_t length, off_t offset) {
  while (length > 0) {
    const ssize_t got = ::pread(fd, buffer, length, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an end of file before `length` bytes is a truncated source
    buffer += got;
    length -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

bool WriteFully(int fd, const unsigned char* buffer, std::size_t length) {
  while (length > 0) {
    const ssize_t put = ::write(fd, buffer, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    buffer += put;
    length -= static_cast<std::size_t>(put);
  }
  return true;
}

// Size of a regular file, or -1: a pipe or device has no size to put in the header.
off_t RegularFileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

std::array<unsigned char, kHeaderSize> EncodeLength(std::uint64_t length) {
  std::array<unsigned char, kHeaderSize> header{};
  for (std::size_t i = 0; i < kHeaderSize; ++i) header[i] = static_cast<unsigned char>(length >> (8 * i));
  return header;
}

std::uint64_t DecodeLength(const std::array<unsigned char, kHeaderSize>& header) {
  std::uint64_t length = 0;
  for (std::size_t i = kHeaderSize; i-- > 0;) length = length << 8 | header[i];
  return length;
}

bool Encrypt(int source_fd, std::string_view key, int dest_fd, KeyType type) {
  const off_t size = RegularFileSize(source_fd);
  if (size < 0) return false;
  // The size read now is the one the header promises; a source that shrinks meanwhile fails
  // the read below instead of leaving a header that lies.
  const auto length = static_cast<std::uint64_t>(size);
  const auto header = EncodeLength(length);
  if (!WriteFully(dest_fd, header.data(), header.size())) return false;
  AesEcb aes(PrepareKey(key, type), AesEcb::Direction::kEncrypt);
  ::posix_fadvise(source_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<unsigned char> buffer(std::min<std::uint64_t>(kChunk, RoundUpToBlock(length)));
  for (std::uint64_t done = 0; done < length;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
    const std::size_t padded = RoundUpToBlock(piece);
    if (!ReadFullyAt(source_fd, buffer.data(), piece, static_cast<off_t>(done))) return false;
    std::memset(buffer.data() + piece, 0, padded - piece);
    if (!aes.Transform(buffer.data(), buffer.data(), padded)) return false;
    if (!WriteFully(dest_fd, buffer.data(), padded)) return false;
    done += piece;
  }
  return true;
}

bool Decrypt(int source_fd, std::string_view key, int dest_fd, KeyType type) {
  const off_t size = RegularFileSize(source_fd);
  if (size < static_cast<off_t>(kHeaderSize)) return false;
  const auto body = static_cast<std::uint64_t>(size) - kHeaderSize;
  if (body % AesEcb::kBlockSize != 0) return false;
  std::array<unsigned char, kHeaderSize> header{};
  if (!ReadFullyAt(source_fd, header.data(), header.size(), 0)) return false;
  const std::uint64_t length = DecodeLength(header);
  // A header that claims more than the body holds would leave the tail of the result
  // undefined; refuse it before anything is written.
  if (length > body) return false;
  const off_t start = ::lseek(dest_fd, 0, SEEK_CUR);
  if (start < 0 || length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max() - start)) {
    return false;
  }
  AesEcb aes(PrepareKey(key, type), AesEcb::Direction::kDecrypt);
  ::posix_fadvise(source_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<unsigned char> buffer(std::min<std::uint64_t>(kChunk, RoundUpToBlock(length)));
  for (std::uint64_t done = 0; done < length;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
    const std::size_t padded = RoundUpToBlock(piece);
    if (!ReadFullyAt(source_fd, buffer.data(), padded, static_cast<off_t>(kHeaderSize + done))) {
      return false;
    }
    if (!aes.Transform(buffer.data(), buffer.data(), padded)) return false;
    if (!WriteFully(dest_fd, buffer.data(), piece)) return false;
    done += piece;
  }
  const off_t end = start + static_cast<off_t>(length);
  return ::ftruncate(dest_fd, end) == 0 && ::lseek(dest_fd, start, SEEK_SET) == start;
}

using StreamBody = bool (*)(int, std::string_view, int, KeyType);
using StreamOperation = void (*)(int, std::string_view, int, KeyType);

void RunStream(StreamBody operation, std::string_view failure,
               int source_fd, std::string_view key, int dest_fd, KeyType type) {
  if (dest_fd < 0) throw CipherError(kDestNotCreated);
  bool done = false;
  try {
    done = operation(source_fd, key, dest_fd, type);
  } catch (const std::exception&) {
    done = false;  // allocation or OpenSSL set-up failures count as stream errors
  }
  if (!done) throw CipherError(failure);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The destination is made (or emptied) for the source open at `source_fd`, and removed again when
// the operation fails.
void RunIntoFile(StreamOperation operation, std::string_view failure, int source_fd,
                 std::string_view key, const std::string& dest, KeyType type) {
  struct stat source_st {};
  struct stat dest_st {};
  if (::fstat(source_fd, &source_st) == 0 && ::stat(dest.c_str(), &dest_st) == 0 &&
      SameFile(source_st, dest_st)) {
    throw CipherError(kDestNotCreated);  // creating the destination would empty the source
  }
  const int dest_fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (dest_fd < 0) throw CipherError(kDestNotCreated);
  try {
    operation(source_fd, key, dest_fd, type);
  } catch (...) {
    ::close(dest_fd);
    ::unlink(dest.c_str());
    throw;
  }
  if (::close(dest_fd) != 0) {  // a late write-back failure still loses the content
    ::unlink(dest.c_str());
    throw CipherError(failure);
  }
}

void RunFile(StreamOperation operation, std::string_view failure, const std::string& source,
             std::string_view key, const std::string& dest, KeyType type) {
  // O_NONBLOCK keeps a FIFO from blocking the open; the stream refuses it afterwards.
  const int source_fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (source_fd < 0) throw CipherError(failure);
  struct SourceCloser {
    int fd;
    ~SourceCloser() { ::close(fd); }
  } closer{source_fd};
  RunIntoFile(operation, failure, source_fd, key, dest, type);
}

}  // namespace

void EncryptStream(int source_fd, std::string_view key, int dest_fd, KeyType type) {
  RunStream(Encrypt, kEncryptStreamError, source_fd, key, dest_fd, type);
}

void DecryptStream(int source_fd, std::string_view key, int dest_fd, KeyType type) {
  RunStream(Decrypt, kDecryptStreamError, source_fd, key, dest_fd, type);
}

void EncryptFile(const std::string& source, std::string_view key, const std::string& dest,
                 KeyType type) {
  RunFile(EncryptStream, kEncryptStreamError, source, key, dest, type);
}

void EncryptFile(int source_fd, std::string_view key, const std::string& dest, KeyType type) {
  RunIntoFile(EncryptStream, kEncryptStreamError, source_fd, key, dest, type);
}

void DecryptFile(const std::string& source, std::string_view key, const std::string& dest,
                 KeyType type) {
  RunFile(DecryptStream, kDecryptStreamError, source, key, dest, type);
}

}  // namespace vh::base
