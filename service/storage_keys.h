#pragma once

#include <string>

namespace vh::service {

// The object-store credentials handed to an account at registration.
struct StorageKeyPair {
  std::string public_key;   // 20 upper-case letters and digits
  std::string private_key;  // 40 characters of the Base64 alphabet (30 random bytes)
};

// From the system's cryptographic random source; throws std::runtime_error when it fails.
StorageKeyPair NewStorageKeyPair();

}  // namespace vh::service
