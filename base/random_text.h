#pragma once

#include <cstddef>
#include <string>

namespace vh::base {

// `bytes` bytes from the system's cryptographic random source (getrandom), as lower-case
// hexadecimal digits. Throws std::runtime_error only without a kernel entropy source.
std::string RandomHexText(std::size_t bytes);

}  // namespace vh::base
