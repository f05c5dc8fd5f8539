#pragma once

#include <openssl/x509.h>

#include <string>

namespace vh::web {

// The certificates a TLS connection trusts: the system's set (libcurl's default bundle and
// folder) plus, when `extra_file` is not empty, the certificates of that PEM file. Parsing the
// system's bundle costs far more than a handshake, so each store is built once and shared by
// every connection; a changed extra file (new time stamp or size) builds a new one. A file that
// cannot be read adds nothing. Returns a new reference (X509_STORE_free it), or null when
// OpenSSL cannot allocate one.
X509_STORE* SharedTrustStore(const std::string& extra_file);

}  // namespace vh::web
