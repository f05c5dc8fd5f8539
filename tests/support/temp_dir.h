#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vh::test {

// A folder under /tmp that exists for the lifetime of the object, with helpers to lay out files.
// Relative names are taken below the folder; full paths are returned without a trailing "/".
class TempDir {
 public:
  TempDir() {
    std::string pattern = "/tmp/vh-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

  // Creates the folder and any missing parents; returns its full path.
  std::string MakeDir(std::string_view relative) const {
    const std::string full = PathOf(relative);
    std::filesystem::create_directories(full);
    return full;
  }

  // Writes `content` to the file (replacing it), creating missing parent folders.
  std::string WriteFile(std::string_view relative, std::string_view content) const {
    const std::string full = PathOf(relative);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
  }

  // The whole content of a file given by full path; empty when it cannot be read.
  static std::string ReadFile(const std::string& full_path) {
    std::ifstream in(full_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

}  // namespace vh::test
