#pragma once

#include <string>

#include "base/cipher.h"
#include "store/config.h"
#include "base/error_log.h"
#include "store/ini_file.h"
#include "tests/support/temp_dir.h"
#include "web/web_context.h"

namespace vh::web::test {

inline constexpr const char* kMachineKey = "0A1B2C3D";

// Sends the diagnostic log to a file for the length of a test.
class LogCapture {
 public:
  LogCapture() : path_(dir_.PathOf("test.log")) { base::ConfigureLog(path_, false); }
  ~LogCapture() { base::ConfigureLog("", false); }
  std::string Text() const { return vh::test::TempDir::ReadFile(path_); }

 private:
  vh::test::TempDir dir_;
  std::string path_;
};

// A context for `base_url` with its configuration file in `dir` (no proxy until one is set).
inline WebContext ContextFor(const vh::test::TempDir& dir, const std::string& base_url,
                             const std::string& ca_file = {}) {
  WebContext ctx;
  ctx.base_url = base_url;
  ctx.ca_file = ca_file;
  ctx.config_path = dir.PathOf(store::kConfigFileName);
  ctx.machine_key = [] { return std::string(kMachineKey); };
  return ctx;
}

// Writes the "Proxy" section the way the options dialog does; type "0" clears it.
inline void WriteProxy(const WebContext& ctx, const std::string& type, const std::string& server = {},
                       const std::string& port = {}, const std::string& user = {},
                       const std::string& password = {}) {
  store::IniFile ini(ctx.config_path);
  auto encrypted = [](const std::string& v) {
    return v.empty() ? std::string() : base::EncryptHex(v, kMachineKey, base::KeyType::Aes128);
  };
  ini.Write("Proxy", "Type", type);
  ini.Write("Proxy", "Server", encrypted(server));
  ini.Write("Proxy", "Port", encrypted(port));
  ini.Write("Proxy", "User", encrypted(user));
  ini.Write("Proxy", "Pass", encrypted(password));
  if (!ini.Save()) throw std::runtime_error("cannot write " + ctx.config_path);
}

}  // namespace vh::web::test
