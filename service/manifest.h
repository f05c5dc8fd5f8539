#pragma once

#include <string>
#include <string_view>

namespace vh::service {

// The program files the service names at sign-in: versions the client compares with its own
// files and MD5 digests it checks downloads against.
struct Manifest {
  std::string updater_version, updater_md5;
  std::string app_version, app_md5;
  std::string language_version, language_md5;
  std::string shellext32_version, shellext32_md5;
  std::string shellext64_version, shellext64_md5;
  std::string main_db_md5, shell_db_md5;
  std::string contextmenu32_version, contextmenu32_md5;
  std::string contextmenu64_version, contextmenu64_md5;
};

// Every version is the client's own and every digest empty, so a client never updates itself.
Manifest DefaultManifest();

// Reads "key = value" lines over DefaultManifest(); blank lines and lines starting with "#" or ";"
// are skipped. Keys are the member names above; a digest is 32 hexadecimal digits (kept lower
// case). An unknown key, a repeated key, a line without "=" or a malformed digest fails with a
// message naming the line.
bool ParseManifest(std::string_view text, Manifest& out, std::string& error);
bool LoadManifest(const std::string& path, Manifest& out, std::string& error);

}  // namespace vh::service
