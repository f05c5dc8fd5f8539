#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "tests/support/temp_dir.h"

namespace vh::base::testing {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Deterministic bytes of every value, so content bugs show as mismatches rather than luck.
inline std::string PseudoRandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(engine() & 0xFF);
  return bytes;
}

}  // namespace vh::base::testing
