/*
 * Streams an object's incoming bytes into a new temporary file in a bucket's folder, computing
 * their MD5 as they arrive, and then lets the caller rename the finished file into place. Create
 * opens the file. Each Write feeds the digest and a 256 KiB buffer. Finish flushes, syncs and
 * closes the file and completes the digest. MoveTo refuses while the file is still open, so Finish
 * must come before it, and unless MoveTo succeeded the destructor deletes the file.
 */
#include "service/s3_upload.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "base/digest.h"

namespace vh::service {
namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

// Loops because write may store fewer bytes than asked. An interrupted call is retried, and a zero
// or negative result returns false instead of looping forever.
bool WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::string NewObjectFileName() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  return base::HexLower(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::unique_ptr<ObjectUpload> ObjectUpload::Create(const std::string& folder) {
  const std::string path = folder + "/" + kTemporaryFilePrefix + NewObjectFileName();
  // O_EXCL makes open fail rather than reuse an existing file of the same name; mode 0600 leaves
  // the file readable only by its owner.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  return std::unique_ptr<ObjectUpload>(new ObjectUpload(path, fd));
}

ObjectUpload::ObjectUpload(std::string path, int fd)
    : path_(std::move(path)), fd_(fd), digest_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  buffer_.reserve(kBufferBytes);
  if (!digest_ || EVP_DigestInit_ex(digest_.get(), EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 unavailable");
}

ObjectUpload::~ObjectUpload() {
  if (fd_ >= 0) ::close(fd_);
  if (!moved_) ::unlink(path_.c_str());
}

// The digest and size count the bytes before they are stored. Example: with 200 KiB buffered, a
// 100 KiB chunk first flushes the 200 KiB and is then buffered; a 1 MiB chunk is written straight
// through after the flush.
bool ObjectUpload::Write(const char* data, std::size_t length) {
  if (fd_ < 0) return false;
  EVP_DigestUpdate(digest_.get(), data, length);
  size_ += static_cast<std::int64_t>(length);
  if (buffer_.size() + length > kBufferBytes && !Flush()) return false;
  if (length >= kBufferBytes) return WriteAll(fd_, data, length);
  buffer_.insert(buffer_.end(), data, data + length);
  return true;
}

bool ObjectUpload::Flush() {
  const bool ok = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool ObjectUpload::Finish() {
  if (fd_ < 0) return false;
  // The descriptor is closed and set to -1 even when flushing or syncing failed, so later Write
  // and Finish calls return false and the digest is finalised once.
  bool ok = Flush() && ::fdatasync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest_.get(), digest, &length);
  md5_.assign(reinterpret_cast<const char*>(digest), length);
  return ok;
}

std::string ObjectUpload::Md5Hex() const { return base::HexLower(md5_); }

bool ObjectUpload::MoveTo(const std::string& path) {
  if (fd_ >= 0 || ::rename(path_.c_str(), path.c_str()) != 0) return false;
  moved_ = true;
  return true;
}

}  // namespace vh::service
