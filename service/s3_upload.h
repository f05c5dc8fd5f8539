#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vh::service {

// 32 random hexadecimal digits: the name of a new object file.
std::string NewObjectFileName();

// Names of temporary files start with this; no object file does.
inline constexpr const char* kTemporaryFilePrefix = "tmp-";

// The bytes of an object on their way in: written to a temporary file in the bucket's folder
// while their MD5 is computed, so no body is ever held whole in memory. The file is removed when
// the upload is destroyed without having been moved into place.
class ObjectUpload {
 public:
  // Nothing when the file cannot be made.
  static std::unique_ptr<ObjectUpload> Create(const std::string& folder);
  ~ObjectUpload();
  ObjectUpload(const ObjectUpload&) = delete;
  ObjectUpload& operator=(const ObjectUpload&) = delete;

  bool Write(const char* data, std::size_t length);
  // Writes what is buffered, syncs and closes the file, and completes the digest.
  bool Finish();

  std::int64_t Size() const { return size_; }
  const std::string& Md5Bytes() const { return md5_; }  // 16 bytes, after Finish()
  std::string Md5Hex() const;

  // Renames the finished file to `path` (same folder); afterwards it is no longer removed.
  bool MoveTo(const std::string& path);

 private:
  ObjectUpload(std::string path, int fd);
  bool Flush();

  std::string path_;
  int fd_ = -1;
  bool moved_ = false;
  std::vector<char> buffer_;
  std::int64_t size_ = 0;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest_;
  std::string md5_;
};

}  // namespace vh::service
