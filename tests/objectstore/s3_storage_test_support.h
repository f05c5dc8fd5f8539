#pragma once

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
// written).
inline S3Environment EnvironmentFor(const vh::test::TempDir& dir, const std::string& endpoint) {
  S3Environment env;
  env.endpoint = endpoint;
  env.config_path = dir.PathOf(store::kConfigFileName);
  env.machine_key = [] { return std::string(kMachineKey); };
  env.read_timeout = std::chrono::seconds(20);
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

// GETs an object and, on 200, decrypts it with `user`'s file key into `out_file` (its folders
// made), as a reader of the store would; the received body is not left beside it.
inline long GetDecrypted(const TS3Storage& storage, const std::string& bucket,
                         const std::string& object, const std::string& user,
                         const std::string& out_file) {
  const std::string received = out_file + ".received";
  std::ofstream body;
  const long status = storage.GetS3Object(bucket, object, [&](std::string_view chunk) {
    if (!body.is_open()) {
      std::filesystem::create_directories(std::filesystem::path(out_file).parent_path());
      body.open(received, std::ios::binary);
    }
    return static_cast<bool>(body.write(chunk.data(), static_cast<std::streamsize>(chunk.size())));
  });
  body.close();
  if (status == 200) {
    std::filesystem::create_directories(std::filesystem::path(out_file).parent_path());
    if (!std::filesystem::exists(received)) std::ofstream(received, std::ios::binary).close();
    base::DecryptFile(received, base::FileKeyOf(user), out_file, base::KeyType::Aes256);
  }
  std::filesystem::remove(received);
  return status;
}

}  // namespace vh::objectstore::test
