/*
 * Reads and writes the program's INI settings: start options, the remembered account, the options
 * page's values, the proxy and the service addresses. Each function opens its own IniFile on the
 * given path, and the save functions return what Save returns; nothing is kept between calls. The
 * password digest and the proxy texts are stored as hex encrypted with the caller's machine key
 * and read back through DecryptSetting. Account and computer names are stored as Base64 of ANSI
 * text. Missing keys fall back to the defaults passed to Read.
 */
#include "store/config.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/base64.h"
#include "base/cipher.h"
#include "base/digest.h"
#include "base/text_helpers.h"
#include "store/ini_file.h"

namespace vh::store {
namespace {

using base::KeyType;

// Stored text is Windows-1252; decrypted values carry the zero padding of their last block.
std::string DecryptSetting(std::string_view hex, std::string_view machine_key) {
  // Undoes EncryptHex with the same machine key and KeyType::Aes128 that the writers in this file
  // use.
  return base::AnsiToUtf8(
      base::TrimZeroPadding(base::DecryptHex(hex, machine_key, KeyType::Aes128)));
}

std::string DecodeName(std::string_view base64) {
  auto bytes = base::Base64Decode(base64);
  // Text that is not valid Base64 yields an empty name rather than a failure.
  return bytes ? base::AnsiToUtf8(*bytes) : std::string();
}

// Shared by ReadOptionSettings and ReadProxySettings, which each first check that the proxy type
// is by hand.
ProxySettings ReadProxyTexts(IniFile& ini, std::string_view machine_key) {
  ProxySettings p;
  p.server = DecryptSetting(ini.Read("Proxy", "Server"), machine_key);
  p.port = DecryptSetting(ini.Read("Proxy", "Port"), machine_key);
  p.user = DecryptSetting(ini.Read("Proxy", "User"), machine_key);
  p.password = DecryptSetting(ini.Read("Proxy", "Pass"), machine_key);
  return p;
}

}  // namespace

StartOptions ReadConfig(const std::string& ini_path) {
  IniFile ini(ini_path);
  StartOptions options;
  // A missing key defaults to "1", so a fresh file means on; any other value, such as "0" or
  // "yes", means off.
  options.automatically = ini.Read("Option", "Login Automatically", "1") == "1";
  options.inform = ini.Read("Option", "Inform when it is done", "1") == "1";
  options.language = ini.Read("Option", "language", "english");
  return options;
}

bool SaveLoginAutomatically(const std::string& ini_path, bool on) {
  IniFile ini(ini_path);
  ini.Write("Option", "Login Automatically", on ? "1" : "0");
  return ini.Save();
}

std::optional<Credentials> LoadCredentials(const std::string& ini_path,
                                           std::string_view machine_key) {
  IniFile ini(ini_path);
  // Only an empty or missing "str3" makes this fail; the names are decoded whatever str1 and str2
  // hold.
  std::string str3 = ini.Read("app", "str3");
  if (str3.empty()) return std::nullopt;
  Credentials c;
  c.computer_name = DecodeName(ini.Read("app", "str1"));
  c.user_name = DecodeName(ini.Read("app", "str2"));
  c.password_digest = DecryptSetting(str3, machine_key);
  return c;
}

bool SaveCredentials(const std::string& ini_path, std::string_view account,
                     std::string_view password, std::string_view computer,
                     std::string_view machine_key) {
  IniFile ini(ini_path);
  ini.Write("app", "str1", base::Base64Encode(base::Utf8ToAnsi(computer)));
  ini.Write("app", "str2", base::Base64Encode(base::Utf8ToAnsi(account)));
  // Only the password's MD5Text digest is encrypted and stored, so LoadCredentials gives back the
  // digest, never the password.
  ini.Write("app", "str3",
            base::EncryptHex(base::MD5Text(password), machine_key, KeyType::Aes128));
  return ini.Save();
}

OptionSettings ReadOptionSettings(const std::string& ini_path, std::string_view machine_key) {
  IniFile ini(ini_path);
  OptionSettings settings;
  settings.run_at_startup = ini.Read("Option", "Run at windows startup", "1") == "1";
  settings.automatically = ini.Read("Option", "Login Automatically", "1") == "1";
  settings.inform = ini.Read("Option", "Inform when it is done", "1") == "1";
  const std::string speed = ini.Read("Option", "Connection speed", "2");
  // Any value but "1" or "3", for example "0" or "5", reads as 2.
  settings.connection_speed = speed == "1" ? 1 : speed == "3" ? 3 : 2;
  const std::string type = ini.Read("Proxy", "Type", "0");
  // "2" maps to kProxyByHand; any value other than "1" or "2" means no proxy.
  settings.proxy_type = type == "1" ? 1 : type == "2" ? kProxyByHand : 0;
  if (settings.proxy_type == kProxyByHand) settings.proxy = ReadProxyTexts(ini, machine_key);
  return settings;
}

bool SaveOptionSettings(const std::string& ini_path, const OptionSettings& settings,
                        std::string_view machine_key) {
  IniFile ini(ini_path);
  ini.Write("Option", "Run at windows startup", settings.run_at_startup ? "1" : "0");
  ini.Write("Option", "Login Automatically", settings.automatically ? "1" : "0");
  ini.Write("Option", "Inform when it is done", settings.inform ? "1" : "0");
  // Clamping keeps the stored value within 1..3: 0 is written as "1" and 7 as "3".
  ini.Write("Option", "Connection speed", std::to_string(std::clamp(settings.connection_speed, 1, 3)));
  const bool by_hand = settings.proxy_type == kProxyByHand;
  // A proxy_type other than 1 or 2 is written as "0".
  ini.Write("Proxy", "Type", by_hand ? "2" : settings.proxy_type == 1 ? "1" : "0");
  // Without a hand-entered proxy, all four keys are overwritten with empty text, which erases the
  // old values.
  const auto stored = [&](const std::string& text) {
    return by_hand ? base::EncryptHex(base::TrimBlanks(text), machine_key, KeyType::Aes128)
                   : std::string();
  };
  ini.Write("Proxy", "Server", stored(settings.proxy.server));
  ini.Write("Proxy", "Port", stored(settings.proxy.port));
  ini.Write("Proxy", "User", stored(settings.proxy.user));
  ini.Write("Proxy", "Pass", stored(settings.proxy.password));
  return ini.Save();
}

std::optional<ProxySettings> ReadProxySettings(const std::string& ini_path,
                                               std::string_view machine_key) {
  IniFile ini(ini_path);
  // Type "1" (auto-detect) also returns nothing here; only a hand-entered proxy yields settings.
  if (ini.Read("Proxy", "Type", "0") != "2") return std::nullopt;
  ProxySettings p = ReadProxyTexts(ini, machine_key);
  // A stored port that decrypts to empty text comes back as "8080".
  if (p.port.empty()) p.port = "8080";
  return p;
}

ServiceSettings ReadServiceSettings(const std::string& ini_path) {
  IniFile ini(ini_path);
  // Missing keys fall back to the local default addresses, and the CA file falls back to empty
  // text.
  return ServiceSettings{ini.Read("Service", "URL", kDefaultServiceUrl),
                         ini.Read("Service", "S3", kDefaultS3Url),
                         ini.Read("Service", "CAFile", "")};
}

}  // namespace vh::store
