#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vh::base {

// MD5 of the text's ASCII bytes, where every non-ASCII character (and every invalid UTF-8
// sequence) counts as one "?" byte; 32 lowercase hexadecimal digits.
std::string MD5Text(std::string_view utf8_text);

// MD5 of raw bytes; 32 lowercase hexadecimal digits.
std::string MD5Hex(std::string_view bytes);

// Content identity of a file: MD5 of its whole content, read in one streaming pass, so memory
// use does not depend on the file's size. A path that is not a readable regular file (missing,
// a directory, a device or pipe, or a read failure part-way) gives the digest of no bytes,
// kEmptyContentMD5, which callers treat like an empty file.
std::string MD5File(const std::string& path);
// The same for the file open at `fd`, read from its start whatever its position; nothing when it
// is not a regular file or a read fails.
std::optional<std::string> MD5OfOpenFile(int fd);
// The same with the number of bytes digested, which differs from a size read before or after
// when the file is written meanwhile.
struct FileDigest {
  std::string md5;
  std::int64_t bytes = 0;
};
std::optional<FileDigest> DigestOpenFile(int fd);

// MD5 of bytes that arrive piece by piece, so a download is digested while it is written.
class MD5Stream {
 public:
  MD5Stream();
  ~MD5Stream();
  MD5Stream(const MD5Stream&) = delete;
  MD5Stream& operator=(const MD5Stream&) = delete;

  void Update(std::string_view bytes);
  // 32 lowercase hexadecimal digits of everything so far.
  std::string HexDigest() const;

 private:
  struct Context;
  Context* ctx_;
};

inline constexpr std::string_view kEmptyContentMD5 = "d41d8cd98f00b204e9800998ecf8427e";

// HMAC-SHA1 of `data` under `key`: the 20 raw bytes.
std::string HmacSha1(std::string_view key, std::string_view data);

// Two hexadecimal digits per byte.
std::string HexLower(std::string_view bytes);
std::string HexUpper(std::string_view bytes);

// The key under which an account's files are encrypted: MD5Text of the Base64 text of the
// account name's Windows-1252 bytes. A secret: never log it.
std::string FileKeyOf(std::string_view account_name_utf8);

}  // namespace vh::base
