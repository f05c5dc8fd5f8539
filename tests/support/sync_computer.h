#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "watch/entry_kinds.h"

namespace vh::test {

// One computer running the client: its own home (whose desktop holds the default backup folder),
// data and run-time folders.
struct SyncComputer {
  TempDir home, data, runtime;
  std::unique_ptr<ChildProcess> client;

  static std::string Program() { return std::string(VH_BINARY_DIR) + "/cli/vanehold"; }

  std::string Folder() const { return home.Path() + "/Desktop/My VaneHold"; }
  std::string Path(const std::string& relative) const { return Folder() + "/" + relative; }
  std::string Log() const { return TempDir::ReadFile(data.Path() + "/vanehold.log"); }
  std::unique_ptr<ChildProcess> Start(std::vector<std::string> args, const std::string& input = {}) const {
    args.insert(args.begin(), {Program(), "--app-dir", data.Path()});
    return std::make_unique<ChildProcess>(
        args, std::map<std::string, std::string>{{"HOME", home.Path()}, {"XDG_RUNTIME_DIR", runtime.Path()}},
        input);
  }
  void Write(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << content;
  }
};

// What the user sees of a backup folder: every entry with a name the client synchronises, by
// relative path, with the bytes of files and "<dir>" for folders.
inline std::map<std::string, std::string> SyncedTree(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it); it.increment(ec)) {
    if (watch::IsIgnoredName(it->path().filename().string())) continue;
    // Read while the clients work: an entry may go between listing and reading, so nothing here
    // may touch the disk in a way that throws.
    const std::string rel = it->path().lexically_relative(root).string();
    std::error_code kind_error;
    entries[rel] = it->is_directory(kind_error) ? std::string("<dir>") : TempDir::ReadFile(it->path().string());
  }
  return entries;
}

}  // namespace vh::test
