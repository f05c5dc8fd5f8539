/*
 * Command-line account commands that register a user with the service or sign one in. Each command
 * first runs Prepare, which sets up the log and stores any service URL, S3 URL or CA file given on
 * the command line in the configuration. Prepare then reads the password from standard input when
 * asked and builds the account place from that configuration. The app layer does the work, and
 * Report turns its outcome into printed text and an exit code.
 */
#include "cli/account_commands.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/account_setup.h"
#include "base/error_log.h"
#include "cli/run_command.h"
#include "platform/machine_identity.h"
#include "presentation/account_texts.h"
#include "store/config.h"
#include "store/ini_file.h"
#include "web/account.h"

namespace vh::cli {
namespace {

// Points the configuration at the service named on the command line.
bool StoreServiceSettings(const std::string& config_path, const AccountOptions& options) {
  // With none of the three options given, the configuration file is left untouched.
  if (options.service_url.empty() && options.s3_url.empty() && options.ca_file.empty()) return true;
  store::IniFile ini(config_path);
  if (!options.service_url.empty()) ini.Write("Service", "URL", options.service_url);
  if (!options.s3_url.empty()) ini.Write("Service", "S3", options.s3_url);
  if (!options.ca_file.empty())
    ini.Write("Service", "CAFile", std::filesystem::absolute(options.ca_file).string());
  return ini.Save();
}

// The password typed at a prompt stays out of the process list.
bool ReadPassword(AccountOptions& options) {
  if (!options.password_stdin) return true;
  if (!std::getline(std::cin, options.password)) return false;
  // Strips the carriage return that a CRLF line end leaves behind.
  if (!options.password.empty() && options.password.back() == '\r') options.password.pop_back();
  return true;
}

std::optional<app::AccountPlace> Prepare(const std::string& app_dir, AccountOptions& options) {
  base::ConfigureLog(app_dir + "/vanehold.log", false);
  const std::string config_path = app_dir + "/" + store::kConfigFileName;
  // The settings are saved before web::FromConfig reads the same file below, so they take effect
  // for this command.
  if (!StoreServiceSettings(config_path, options)) {
    PrintFailure("Cannot write " + config_path);
    return std::nullopt;
  }
  if (!ReadPassword(options)) {
    PrintFailure("No password on standard input.");
    return std::nullopt;
  }
  // Messages from the app layer go to standard error, one per line.
  return app::AccountPlace{web::FromConfig(config_path, [] { return platform::MachineKey(); }), config_path,
                           platform::MachineKey(),
                           [](const std::string&, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); },
                           {}};
}

app::AccountForm FormOf(const AccountOptions& o) { return {o.email, o.name, o.password, o.pc_name}; }

// Says what came of it; `fallback` words an answer that is neither a success nor a refusal.
int Report(const app::AccountPlace& place, const app::AccountOutcome& outcome, const char* verb,
           const char* fallback) {
  // kSignedIn prints the account name and numbers to standard output and returns kExitOk; every
  // other case returns what PrintFailure returns.
  switch (outcome.result) {
    case app::AccountResult::kSignedIn:
      std::printf("%s %s: account %lld, computer %lld\n", verb, outcome.account_name.c_str(),
                  static_cast<long long>(outcome.account_number), static_cast<long long>(outcome.computer_number));
      return kExitOk;
    case app::AccountResult::kInvalid:
      return PrintFailure(presentation::SignUpProblemText(outcome.problem));
    case app::AccountResult::kRefused:
    case app::AccountResult::kExists:
      return PrintFailure(presentation::AccountRefusalText(outcome.result));
    case app::AccountResult::kNotHttps:
      return PrintFailure("Refused: " + outcome.detail + ". Give an https:// --service-url.");
    case app::AccountResult::kUnreachable:
      return PrintFailure("Cannot reach the service at " + outcome.service_url + ".");
    case app::AccountResult::kNotStored:
      return PrintFailure("Cannot write " + place.config_path);
    // Any result not listed above is worded with the caller's fallback text.
    default:
      return PrintFailure(fallback);
  }
}

}  // namespace

// options is taken by value because Prepare fills in the password read from standard input.
int RegisterAccount(const std::string& app_dir, AccountOptions options) {
  auto place = Prepare(app_dir, options);
  if (!place) return kExitFailure;
  web::AccountInfo info;
  return Report(*place, app::RegisterAccount(*place, FormOf(options), info), "Registered",
                "The service did not register the account.");
}

int SignInAccount(const std::string& app_dir, AccountOptions options) {
  auto place = Prepare(app_dir, options);
  if (!place) return kExitFailure;
  web::AccountInfo info;
  return Report(*place, app::SignInAccount(*place, FormOf(options), info), "Signed in",
                "The service did not sign in the account.");
}

}  // namespace vh::cli
