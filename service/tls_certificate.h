#pragma once

#include <string>

namespace vh::service {

struct CertificateFiles {
  std::string cert_path;  // absolute
  std::string key_path;   // absolute, mode 0600
};

// Makes sure `tls_dir` holds "cert.pem" and "key.pem": a self-signed certificate for 127.0.0.1
// and localhost (EC P-256, X509 v3, valid ten years) and its key. A matching pair from an earlier
// start is reused, so clients that trust the certificate keep trusting it; a missing, unreadable
// or mismatched pair is replaced. False with `error` set when the files cannot be made.
bool EnsureCertificate(const std::string& tls_dir, CertificateFiles& files, std::string& error);

}  // namespace vh::service
