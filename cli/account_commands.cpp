#include "cli/account_commands.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/run_command.h"
#include "platform/machine_identity.h"
#include "base/digest.h"
#include "store/config.h"
#include "base/error_log.h"
#include "store/ini_file.h"
#include "base/text_helpers.h"
#include "web/account.h"

namespace vh::cli {
namespace {

std::string Trimmed(const std::string& s) {
  auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return kExitFailure;
}

// Points the configuration at the service named on the command line.
bool StoreServiceSettings(const std::string& config_path, const AccountOptions& options) {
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
  if (!options.password.empty() && options.password.back() == '\r') options.password.pop_back();
  return true;
}

// The same checks, in the same order, as the sign-up page.
std::string SignUpProblem(const AccountOptions& o) {
  if (Trimmed(o.name).empty()) return "Enter your Name.";
  if (!base::MatchesPattern(o.email, R"(^\w+([\-+.]\w+)*@\w+([\-.]\w+)*\.\w+([\-.]\w+)*$)"))
    return "The Email you entered is incorrect.";
  if (!base::MatchesPattern(o.password, R"(^\w+$)")) return "The Password you entered is incorrect.";
  if (Trimmed(o.pc_name).empty()) return "Enter your PC Name.";
  return {};
}

struct Session {
  std::string config_path;
  web::WebContext web;
};

std::optional<Session> Prepare(const std::string& app_dir, AccountOptions& options) {
  base::ConfigureLog(app_dir + "/vanehold.log", false);
  Session s{app_dir + "/" + store::kConfigFileName, {}};
  if (!StoreServiceSettings(s.config_path, options)) {
    Fail("Cannot write " + s.config_path);
    return std::nullopt;
  }
  if (!ReadPassword(options)) {
    Fail("No password on standard input.");
    return std::nullopt;
  }
  s.web = web::FromConfig(s.config_path, [] { return platform::MachineKey(); });
  return s;
}

web::WarnFn PrintWarning() {
  return [](const std::string&, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
}

int Unreached(const Session& s, const web::AccountInfo& info) {
  if (info.undelivered.kind == web::DeliveryFailure::Kind::kNotHttps)
    return Fail("Refused: " + info.undelivered.detail + ". Give an https:// --service-url.");
  return Fail("Cannot reach the service at " + s.web.base_url + ".");
}

int Finish(const Session& s, const AccountOptions& o, const web::AccountInfo& info,
           const char* verb) {
  // Whoever has just signed in from the command line wants the client to sign in at start.
  if (!store::SaveCredentials(s.config_path, o.email, o.password, o.pc_name, platform::MachineKey()) ||
      !store::SaveLoginAutomatically(s.config_path, true))
    return Fail("Cannot write " + s.config_path);
  // The default backup folder is there to be filled from the first moment.
  std::error_code ignored;
  std::filesystem::create_directories(web::DefaultFolderPath(), ignored);
  std::printf("%s %s: account %lld, computer %lld\n", verb, o.email.c_str(),
              static_cast<long long>(info.account_number),
              static_cast<long long>(info.computer_number));
  return kExitOk;
}

}  // namespace

int RegisterAccount(const std::string& app_dir, AccountOptions options) {
  auto session = Prepare(app_dir, options);
  if (!session) return kExitFailure;
  if (std::string problem = SignUpProblem(options); !problem.empty()) return Fail(problem);

  web::AccountInfo info;
  int result = web::CreateUser(session->web, options.email, Trimmed(options.name),
                               options.password, Trimmed(options.pc_name), info, PrintWarning());
  options.pc_name = Trimmed(options.pc_name);
  if (result == web::kAccountSignedIn) return Finish(*session, options, info, "Registered");
  if (!info.delivered) return Unreached(*session, info);
  if (result == web::kAccountExists) return Fail("This account is exist.");
  return Fail("The service did not register the account.");
}

int SignInAccount(const std::string& app_dir, AccountOptions options) {
  auto session = Prepare(app_dir, options);
  if (!session) return kExitFailure;
  if (Trimmed(options.pc_name).empty()) return Fail("Enter your PC Name.");
  options.pc_name = Trimmed(options.pc_name);

  web::AccountInfo info;
  int result = web::CheckUser(session->web, options.email, base::MD5Text(options.password),
                              options.pc_name, info, PrintWarning());
  if (result == web::kAccountSignedIn) return Finish(*session, options, info, "Signed in");
  if (!info.delivered) return Unreached(*session, info);
  if (result == web::kAccountRefused)
    return Fail("The username or password you entered is incorrect.");
  return Fail("The service did not sign in the account.");
}

}  // namespace vh::cli
