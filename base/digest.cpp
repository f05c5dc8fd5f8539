/*
 * Wraps OpenSSL's MD5 and HMAC-SHA1 for strings, files and incremental input, and formats digests
 * as hex. File digests go through DigestOpenFile, which initialises an EVP context and feeds it
 * from HashFile. MD5OfOpenFile and MD5File narrow that result, and MD5File turns any failure into
 * the empty-content digest. MD5Stream keeps its own context behind a pointer, so HexDigest can be
 * asked for repeatedly while Update continues.
 */
#include "base/digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/codepage.h"
#include "base/base64.h"

namespace vh::base {
namespace {

// Large enough that system calls cost nothing next to hashing, small enough to stay in cache.
constexpr std::size_t kReadChunk = 1 << 20;

// `digits` must hold 16 characters. Each byte gives its high nibble, then its low one, so the byte
// 0x3C becomes "3c" or "3C".
std::string Hex(std::string_view bytes, const char* digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
  }
  return out;
}

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Hashes the whole regular file behind `fd` from its start, counting the bytes into `hashed`;
// false on any read failure.
bool HashFile(int fd, EVP_MD_CTX* ctx, std::int64_t& hashed) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<unsigned char> buffer(kReadChunk);
  for (hashed = 0;;) {
    // pread at the running count reads from the file's start whatever the descriptor's position,
    // and leaves that position unmoved. Reading stops only at end of file, so bytes appended
    // meanwhile are hashed and counted too.
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), hashed);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (EVP_DigestUpdate(ctx, buffer.data(), static_cast<std::size_t>(got)) != 1) return false;
    hashed += got;
  }
}

}  // namespace

std::string HexLower(std::string_view bytes) { return Hex(bytes, "0123456789abcdef"); }

std::string HexUpper(std::string_view bytes) { return Hex(bytes, "0123456789ABCDEF"); }

std::string MD5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("MD5 unavailable");
  }
  return HexLower({reinterpret_cast<const char*>(digest), length});
}

std::string MD5Text(std::string_view utf8_text) { return MD5Hex(base::Utf8ToAscii(utf8_text)); }

std::string MD5File(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused as not regular afterwards.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // An unopenable path is not reported as an error: it yields the same digest as an empty file.
  if (fd < 0) return std::string(kEmptyContentMD5);
  const FdCloser closer{fd};
  return MD5OfOpenFile(fd).value_or(std::string(kEmptyContentMD5));
}

std::optional<std::string> MD5OfOpenFile(int fd) {
  const std::optional<FileDigest> digest = DigestOpenFile(fd);
  if (!digest) return std::nullopt;
  return digest->md5;
}

std::optional<FileDigest> DigestOpenFile(int fd) {
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  std::int64_t hashed = 0;
  // Short-circuit order matters: a null context is never used, and the final step runs only after
  // the whole file was hashed.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 || !HashFile(fd, ctx.get(), hashed) ||
      EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
    return std::nullopt;
  }
  return FileDigest{HexLower({reinterpret_cast<const char*>(digest), length}), hashed};
}

struct MD5Stream::Context {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> md{EVP_MD_CTX_new()};
};

MD5Stream::MD5Stream() : ctx_(new Context) {
  if (!ctx_->md || EVP_DigestInit_ex(ctx_->md.get(), EVP_md5(), nullptr) != 1) {
    // The destructor does not run when the constructor throws, so the context is freed here.
    delete ctx_;
    throw std::runtime_error("MD5 unavailable");
  }
}

MD5Stream::~MD5Stream() { delete ctx_; }

void MD5Stream::Update(std::string_view bytes) {
  if (EVP_DigestUpdate(ctx_->md.get(), bytes.data(), bytes.size()) != 1)
    throw std::runtime_error("MD5 unavailable");
}

std::string MD5Stream::HexDigest() const {
  // Finishing a copy leaves the running digest open for more bytes.
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> copy(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!copy || EVP_MD_CTX_copy_ex(copy.get(), ctx_->md.get()) != 1 ||
      EVP_DigestFinal_ex(copy.get(), digest, &length) != 1)
    throw std::runtime_error("MD5 unavailable");
  return HexLower({reinterpret_cast<const char*>(digest), length});
}

std::string HmacSha1(std::string_view key, std::string_view data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &length) == nullptr) {
    throw std::runtime_error("HMAC-SHA1 unavailable");
  }
  return {reinterpret_cast<const char*>(mac), length};
}

std::string FileKeyOf(std::string_view account_name_utf8) {
  // Base64 output is ASCII, so the ASCII step inside MD5Text leaves it unchanged. Only the account
  // name's own characters can become '?', at the Windows-1252 step.
  return MD5Text(Base64Encode(base::Utf8ToAnsi(account_name_utf8)));
}

}  // namespace vh::base
