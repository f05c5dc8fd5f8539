#pragma once

#include <string>

namespace vh::cli {

struct AccountOptions {
  std::string email;
  std::string name;  // display name, registration only
  std::string password;
  bool password_stdin = false;
  std::string pc_name;
  std::string service_url;  // stored in the configuration when given
  std::string s3_url;
  std::string ca_file;
};

// Registers a new account (which signs in at the same time) and stores the credentials.
int RegisterAccount(const std::string& app_dir, AccountOptions options);
// Signs in to an existing account and stores the credentials.
int SignInAccount(const std::string& app_dir, AccountOptions options);

}  // namespace vh::cli
