#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vh::store {

inline constexpr const char* kConfigFileName = "VHConfig.ini";

// Start options of the section "Option". Every switch is on only when its value is "1".
struct StartOptions {
  bool automatically = true;  // "Login Automatically"
  bool inform = true;         // "Inform when it is done"
  std::string language = "english";
};

// The remembered account. The password is only ever kept as its digest.
struct Credentials {
  std::string user_name;
  std::string password_digest;
  std::string computer_name;
};

struct ProxySettings {
  std::string server;
  std::string port;
  std::string user;
  std::string password;
};

// Where the service and its object store are, and an extra certificate to trust (the
// stand-in's self-signed one).
struct ServiceSettings {
  std::string url;
  std::string s3;
  std::string ca_file;
};

inline constexpr const char* kDefaultServiceUrl = "https://127.0.0.1:47080";
inline constexpr const char* kDefaultS3Url = "https://127.0.0.1:47081";

StartOptions ReadConfig(const std::string& ini_path);
// Writes "Login Automatically" as "1" or "0", the way the options dialog does.
bool SaveLoginAutomatically(const std::string& ini_path, bool on);

// False (and nothing decoded) when "str3" is empty or missing.
std::optional<Credentials> LoadCredentials(const std::string& ini_path,
                                           std::string_view machine_key);
// Stores the computer and account names in Base64 and the password's digest encrypted with
// the machine key; the password itself is never written.
bool SaveCredentials(const std::string& ini_path, std::string_view account,
                     std::string_view password, std::string_view computer,
                     std::string_view machine_key);

// Everything the options page shows and saves. The proxy's four texts are clear here; they are
// stored encrypted with the machine key, and only while a proxy is entered by hand.
struct OptionSettings {
  bool run_at_startup = true;  // "Run at windows startup": the autostart entry
  bool automatically = true;   // "Login Automatically"
  bool inform = true;          // "Inform when it is done"
  int connection_speed = 2;    // 1 "Low", 2 "Medium", 3 "High"
  int proxy_type = 0;          // 0 none, 1 auto-detect (connects directly as well), 2 entered by hand
  ProxySettings proxy;         // empty unless proxy_type is 2; the port as typed
};
inline constexpr int kProxyByHand = 2;

OptionSettings ReadOptionSettings(const std::string& ini_path, std::string_view machine_key);
// Writes every value the way the options page saves them; the proxy's texts trimmed of blanks.
bool SaveOptionSettings(const std::string& ini_path, const OptionSettings& settings,
                        std::string_view machine_key);

// Only "Type" = "2" configures a proxy; an empty port means 8080.
std::optional<ProxySettings> ReadProxySettings(const std::string& ini_path,
                                               std::string_view machine_key);

ServiceSettings ReadServiceSettings(const std::string& ini_path);

}  // namespace vh::store
