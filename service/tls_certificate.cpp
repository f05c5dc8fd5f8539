/*
 * Makes sure a TLS certificate and key exist for the local service. An existing pair in the folder
 * is reused when both files load and match. Otherwise a P-256 key and a self-signed certificate
 * are made and written. EnsureCertificate drives this, SelfSignedCertificate builds the
 * certificate from the key, and WritePair stores both through temporary files created with their
 * final modes.
 */
#include "service/tls_certificate.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace vh::service {
namespace {

constexpr long kValidDays = 3650;

// One deleter type serves all three smart pointers, chosen by overload on the pointer type.
struct Deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(std::FILE* p) const { std::fclose(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter>;
using CertPtr = std::unique_ptr<X509, Deleter>;
using FilePtr = std::unique_ptr<std::FILE, Deleter>;

// Opens `path` for writing with `mode` from the first byte on (a key is never readable by others,
// not even for a moment).
FilePtr CreateFile(const std::string& path, mode_t mode) {
  ::unlink(path.c_str());
  // The unlink above removes a stale temporary file so that O_EXCL can succeed; O_EXCL then fails
  // rather than reuse a file created in between.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "w");
  // When fdopen fails, the descriptor is closed here and an empty pointer is returned, which
  // callers treat as failure.
  if (file == nullptr) ::close(fd);
  return FilePtr(file);
}

bool ExistingPairUsable(const std::string& cert_path, const std::string& key_path) {
  FilePtr cert_file(std::fopen(cert_path.c_str(), "re"));
  FilePtr key_file(std::fopen(key_path.c_str(), "re"));
  if (!cert_file || !key_file) return false;
  CertPtr cert(PEM_read_X509(cert_file.get(), nullptr, nullptr, nullptr));
  KeyPtr key(PEM_read_PrivateKey(key_file.get(), nullptr, nullptr, nullptr));
  // A missing file, unparsable PEM or a key that does not match the certificate all count as
  // unusable, which leads to a new pair.
  return cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
}

bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are both this certificate, so the "hash" subject key identifier is computed
  // from its own public key.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return added;
}

CertPtr SelfSignedCertificate(EVP_PKEY* key) {
  CertPtr cert(X509_new());
  if (!cert) return nullptr;
  unsigned char serial_bytes[16];
  if (RAND_bytes(serial_bytes, sizeof serial_bytes) != 1) return nullptr;
  // Clearing the top bit keeps the 16-byte value positive when read as a DER integer.
  serial_bytes[0] &= 0x7f;  // a positive serial number
  BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
  const bool serial_set = serial != nullptr && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())) != nullptr;
  BN_free(serial);
  // The chain below stops at the first failed step. notBefore is set an hour in the past, so
  // clients whose clocks run slightly behind still accept a fresh certificate.
  X509_NAME* name = X509_get_subject_name(cert.get());
  // The certificate is its own trust anchor (clients name it as their CA file), so it is marked as
  // a CA that may sign itself.
  const bool ok =
      serial_set && X509_set_version(cert.get(), X509_VERSION_3) == 1 &&
      X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60 * 60) != nullptr &&
      X509_time_adj_ex(X509_getm_notAfter(cert.get()), kValidDays, 0, nullptr) != nullptr &&
      X509_set_pubkey(cert.get(), key) == 1 &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0) == 1 &&
      X509_set_issuer_name(cert.get(), name) == 1 &&
      AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
      AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") &&
      AddExtension(cert.get(), NID_ext_key_usage, "serverAuth") &&
      AddExtension(cert.get(), NID_subject_key_identifier, "hash") &&
      AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
      X509_sign(cert.get(), key, EVP_sha256()) > 0;
  return ok ? std::move(cert) : nullptr;
}

// Writes both files under temporary names and renames them into place, key first.
bool WritePair(const std::string& cert_path, const std::string& key_path, X509* cert, EVP_PKEY* key) {
  const std::string key_tmp = key_path + ".tmp", cert_tmp = cert_path + ".tmp";
  {
    FilePtr out = CreateFile(key_tmp, 0600);
    if (!out || PEM_write_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        std::fflush(out.get()) != 0)
      return false;
  }
  {
    FilePtr out = CreateFile(cert_tmp, 0644);
    if (!out || PEM_write_X509(out.get(), cert) != 1 || std::fflush(out.get()) != 0) return false;
  }
  // A failure between the two renames leaves a key and certificate that do not match, which the
  // next EnsureCertificate finds and replaces.
  return std::rename(key_tmp.c_str(), key_path.c_str()) == 0 &&
         std::rename(cert_tmp.c_str(), cert_path.c_str()) == 0;
}

}  // namespace

bool EnsureCertificate(const std::string& tls_dir, CertificateFiles& files, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(tls_dir, ec);
  const std::filesystem::path dir = std::filesystem::absolute(tls_dir, ec);
  // The folder counts as made when it exists as a directory; ec here holds only the result of
  // absolute.
  if (ec || !std::filesystem::is_directory(dir)) {
    error = "cannot create folder " + tls_dir;
    return false;
  }
  files.cert_path = (dir / "cert.pem").lexically_normal().string();
  files.key_path = (dir / "key.pem").lexically_normal().string();
  if (ExistingPairUsable(files.cert_path, files.key_path)) return true;

  // A failed key skips the certificate and reports the same error as a failed certificate.
  KeyPtr key(EVP_EC_gen("P-256"));
  CertPtr cert = key ? SelfSignedCertificate(key.get()) : nullptr;
  if (!cert) {
    error = "cannot create the TLS certificate";
    return false;
  }
  if (!WritePair(files.cert_path, files.key_path, cert.get(), key.get())) {
    error = "cannot write the TLS certificate to " + dir.string();
    return false;
  }
  return true;
}

}  // namespace vh::service
