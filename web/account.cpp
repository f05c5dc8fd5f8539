#include "web/account.h"

#include <charconv>
#include <optional>
#include <vector>

#include "platform/machine_identity.h"
#include "base/base64.h"
#include "base/digest.h"
#include "base/error_log.h"
#include "base/paths.h"
#include "base/text_helpers.h"
#include "web/reply_text.h"
#include "web/signature.h"
#include "web/web_request.h"

namespace vh::web {
namespace {

constexpr const char* kLoginCaption = "Vanehold - login";
constexpr const char* kBadAccountNumber = "1001:We encountered an internal error. Please try again.";
constexpr const char* kMaintenance = "The server is under maintenance,please login again later.";
constexpr const char* kBadRegisteredUse = "1023:We encountered an internal error. Please try again.";
// Lines 0 to 28 of a success reply.
constexpr std::size_t kSuccessLines = 29;

// The line test, made strict enough for the conversion that follows: "10.5" passes
// IsNumberText but is no account number or byte count.
std::optional<std::int64_t> WholeNumber(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || !base::IsNumberText(line)) return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
  return value;
}

std::string Base64Text(std::string_view utf8) { return base::Base64Encode(utf8); }

void Warn(const WarnFn& warn, const std::string& text) {
  if (warn) warn(kLoginCaption, text);
}

// The fields that describe this computer, common to sign-in and registration.
void AddComputerFields(const std::string& computer_name, FormFields& fields) {
  fields.push_back("pcname=" + Base64Text(computer_name));
  fields.push_back("folderid=" + base::NewGuidText());
  fields.push_back("folderpath=" + Base64Text(DefaultFolderPath()));
  fields.push_back("mac=" + platform::GetMacAddress());
  fields.push_back("language=" + platform::GetLocaleLanguageName());
}

// Sign-in and registration carry the account's secrets, so they never go out without TLS.
// True (and `info` says why) when the service URL is not https.
bool RefusePlainHttp(const WebContext& ctx, AccountInfo& info) {
  if (IsHttpsUrl(ctx.base_url)) return false;
  info.delivered = false;
  info.undelivered = {DeliveryFailure::Kind::kNotHttps,
                      "the service URL \"" + ctx.base_url + "\" is not https; nothing is sent to it"};
  return true;
}

void LogReply(const char* tag, const std::vector<std::string>& lines, const std::string& url,
              std::string_view hidden = {}) {
  std::string text = JoinReplyLines(lines) + "_" + url;
  if (!hidden.empty()) {
    for (auto at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at + 3))
      text.replace(at, hidden.size(), "***");
  }
  base::WriteErrorLog(tag, text);
}

struct SuccessReplyRules {
  const char* tag;
  const char* bad_use_message;  // line 23 fails the line test
  bool read_display_name;
};

// Reads a reply whose line 0 is "1" into `info`. The reply holds the private key, so it is
// never logged whole.
int ReadSuccessReply(const std::vector<std::string>& lines, const SuccessReplyRules& rules,
                     const std::string& url, AccountInfo& info, const WarnFn& warn) {
  if (lines.size() < kSuccessLines) {
    base::WriteErrorLog(rules.tag, "success reply with only " + std::to_string(lines.size()) +
                                        " lines_" + url);
    return kAccountFailed;
  }
  const auto account_number = WholeNumber(lines[1]);
  if (!account_number) {
    Warn(warn, kBadAccountNumber);
    return kAccountFailed;
  }
  const auto computer_number = WholeNumber(lines[2]);
  if (!computer_number) {
    base::WriteErrorLog(rules.tag, "computer number is not a number_" + url);
    return kAccountFailed;
  }
  info.account_number = *account_number;
  info.computer_number = *computer_number;
  info.public_key = lines[3];
  info.private_key = lines[4];
  info.user_type = lines[5];
  info.registration_time = lines[6];
  info.user_space = lines[7];
  info.setup_code = lines[9];
  info.updater_version = lines[11];
  info.app_version = lines[12];
  info.updater_md5 = lines[13];
  info.app_md5 = lines[14];
  info.language_version = lines[15];
  info.language_md5 = lines[16];
  // Never a 64-bit Windows here, so the first pair of each library's lines applies.
  info.shell_extension_version = lines[17];
  info.shell_extension_md5 = lines[18];
  info.main_db_md5 = lines[21];
  info.shell_db_md5 = lines[22];
  const auto total_use = WholeNumber(lines[23]);
  if (!total_use) {
    Warn(warn, rules.bad_use_message);
    return kAccountFailed;
  }
  info.total_use_size = *total_use;
  if (rules.read_display_name) {
    const auto name = base::Base64Decode(TrimBlanks(lines[24]));
    info.display_name = name && *name != "nil" ? *name : std::string();
  }
  info.context_menu_version = lines[25];
  info.context_menu_md5 = lines[26];
  return kAccountSignedIn;
}

}  // namespace

std::string DefaultFolderPath() { return platform::GetDesktopFolder() + "/My VaneHold"; }

int CheckUser(const WebContext& ctx, const std::string& account, const std::string& password_digest,
              const std::string& computer_name, AccountInfo& info, const WarnFn& warn,
              std::stop_token stop) {
  if (RefusePlainHttp(ctx, info)) return kAccountFailed;
  FormFields fields{"username=" + account};
  AddComputerFields(computer_name, fields);
  const std::string date = DateTextNow();
  const std::string signature = RequestSignature(account, date, password_digest);
  const std::string url = ctx.base_url + kSignInPath;
  std::vector<std::string> lines;
  info.delivered =
      PostToWeb(ctx, kSignInPath, date, signature, fields, lines, std::move(stop), &info.undelivered);
  if (!info.delivered) return kAccountFailed;
  if (lines[0] != "1") {
    if (lines[0] == "98" || lines[0] == "200") return kAccountRefused;
    LogReply("CheckUser", lines, url);
    return kAccountFailed;
  }
  const int result = ReadSuccessReply(lines, {"CheckUser", kMaintenance, true}, url, info, warn);
  if (result == kAccountSignedIn) {
    base::RegisterSecret(info.private_key);
    base::RegisterSecret(password_digest);
  }
  return result;
}

int CreateUser(const WebContext& ctx, const std::string& email, const std::string& display_name,
               const std::string& password, const std::string& computer_name, AccountInfo& info,
               const WarnFn& warn, std::stop_token stop) {
  if (RefusePlainHttp(ctx, info)) return kAccountFailed;
  FormFields fields{"username=" + email, "surname=" + Base64Text(display_name), "pwd=" + password};
  AddComputerFields(computer_name, fields);
  // The request layer logs a "0" reply whole, before this function sees it.
  base::RegisterSecret(password);
  const std::string url = ctx.base_url + kRegisterPath;
  std::vector<std::string> lines;
  info.delivered =
      PostToWeb(ctx, kRegisterPath, "", "", fields, lines, std::move(stop), &info.undelivered);
  if (!info.delivered) return kAccountFailed;
  if (lines[0] != "1") {
    // A service that echoed the form must not put the password into the log.
    LogReply("CreateUser", lines, url, password);
    if (lines[0] != "0") return kAccountOtherReply;
    return lines.size() > 5 && lines[5] == "1062" ? kAccountExists : kAccountFailed;
  }
  const int result = ReadSuccessReply(lines, {"CreateUser", kBadRegisteredUse, false}, url, info, warn);
  if (result != kAccountSignedIn) return result;
  info.display_name = display_name;
  info.user_name = email;
  info.computer_name = computer_name;
  info.password_digest = base::MD5Text(password);
  base::RegisterSecret(info.private_key);
  base::RegisterSecret(info.password_digest);
  return kAccountSignedIn;
}

}  // namespace vh::web
