/*
 * Normalises a command-line path so that it matches the absolute paths the index records, even for
 * files that no longer exist.
 */
#include "cli/local_paths.h"

#include <filesystem>

namespace vh::cli {

std::string AbsolutePath(const std::string& text) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(text, ec), ec);
  std::string result = path.lexically_normal().string();
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

}  // namespace vh::cli
