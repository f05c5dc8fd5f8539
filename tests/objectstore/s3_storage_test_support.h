#pragma once

#include <dirent.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cipher.h"
#include "base/digest.h"
#include "objectstore/s3_storage.h"
#include "store/config.h"
#include "store/ini_file.h"
#include "tests/support/temp_dir.h"

namespace vh::objectstore::test {

inline constexpr const char* kMachineKey = "0A1B2C3D";
inline constexpr const char* kUser = "alice@example.com";

// An environment for `endpoint` with its configuration file in `dir` (no proxy until one is
// written) and no waits worth the name.
inline S3Environment EnvironmentFor(const vh::test::TempDir& dir, const std::string& endpoint) {
  S3Environment env;
  env.endpoint = endpoint;
  env.config_path = dir.PathOf(store::kConfigFileName);
  env.machine_key = [] { return std::string(kMachineKey); };
  env.read_timeout = std::chrono::seconds(20);
  env.reachable_pause = std::chrono::milliseconds(1);
  env.free_space_pause = std::chrono::milliseconds(1);
  return env;
}

// Writes the "Proxy" section the way the options dialog does; type "0" clears it.
inline void WriteProxy(const std::string& config_path, const std::string& type,
                       const std::string& server = {}, const std::string& port = {}) {
  store::IniFile ini(config_path);
  auto encrypted = [](const std::string& v) {
    return v.empty() ? std::string() : base::EncryptHex(v, kMachineKey, base::KeyType::Aes128);
  };
  ini.Write("Proxy", "Type", type);
  ini.Write("Proxy", "Server", encrypted(server));
  ini.Write("Proxy", "Port", encrypted(port));
  if (!ini.Save()) throw std::runtime_error("cannot write " + config_path);
}

// The names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The stored object for `plain`: what the upload worker puts, encrypted with kUser's file key.
inline std::string EncryptedObjectOf(const vh::test::TempDir& dir, const std::string& plain,
                                     const std::string& name = "object") {
  const std::string source = dir.WriteFile(name + ".plain", plain);
  const std::string object = dir.PathOf(name + ".object");
  base::EncryptFile(source, base::FileKeyOf(kUser), object, base::KeyType::Aes256);
  return object;
}

}  // namespace vh::objectstore::test
