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
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"
#include "web/reply_text.h"
#include "web/signature.h"
#include "web/service_call.h"
#include "web/web_request.h"

namespace vh::web {
namespace {

// Caption and texts for warnings through WarnFn; kMaintenance is what sign-in shows when its
// byte-count line is not a whole number.
constexpr const char* kLoginCaption = "Vanehold - login";
constexpr const char* kBadAccountNumber = "1001:We encountered an internal error. Please try again.";
constexpr const char* kMaintenance = "The server is under maintenance,please login again later.";
constexpr const char* kBadRegisteredUse = "1023:We encountered an internal error. Please try again.";
namespace field = protocol::field;
namespace line = protocol::account_line;
using protocol::kRegisterPath;
using protocol::kSignInPath;

// The line test, made strict enough for the conversion that follows: "10.5" passes
// IsNumberText but is no account number or byte count.
std::optional<std::int64_t> WholeNumber(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || !base::IsNumberText(line)) return std::nullopt;
  std::int64_t value = 0;
  // A value beyond the int64 range gives result_out_of_range, and any text left after the digits
  // fails the end check.
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
  return value;
}

std::string Base64Text(std::string_view utf8) { return base::Base64Encode(utf8); }

void Warn(const WarnFn& warn, const std::string& text) {
  // Without a warning function the warning is dropped.
  if (warn) warn(kLoginCaption, text);
}

// The fields that describe this computer, common to sign-in and registration.
void AddComputerFields(const std::string& computer_name, OutgoingForm& form) {
  form.Unsigned(field::kComputerName, Base64Text(computer_name))
      .Unsigned(field::kFolderId, base::NewGuidText())
      .Unsigned(field::kFolderPath, Base64Text(DefaultFolderPath()))
      .Unsigned(field::kMac, platform::GetMacAddress())
      .Unsigned(field::kLanguage, platform::GetLocaleLanguageName());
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
  // The reply lines joined, then "_" and the URL, in the same shape as the other log lines here.
  std::string text = JoinReplyLines(lines) + "_" + url;
  if (!hidden.empty()) {
    // Each occurrence of `hidden` becomes "***", and the next search starts just past the inserted
    // mask: with hidden "pw", "a pw b pw" is logged as "a *** b ***".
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
  // A short reply fails before any field is read, so `info` keeps its earlier values.
  if (lines.size() < line::kCount) {
    base::WriteErrorLog(rules.tag, "success reply with only " + std::to_string(lines.size()) +
                                        " lines_" + url);
    return kAccountFailed;
  }
  const auto account_number = WholeNumber(lines[line::kAccountNumber]);
  if (!account_number) {
    // A bad account number warns the user, while a bad computer number below is only logged.
    Warn(warn, kBadAccountNumber);
    return kAccountFailed;
  }
  const auto computer_number = WholeNumber(lines[line::kComputerNumber]);
  if (!computer_number) {
    base::WriteErrorLog(rules.tag, "computer number is not a number_" + url);
    return kAccountFailed;
  }
  // From here `info` is written field by field, so the byte-count check further down can fail with
  // keys and versions already set.
  info.account_number = *account_number;
  info.computer_number = *computer_number;
  info.public_key = lines[line::kPublicKey];
  info.private_key = lines[line::kPrivateKey];
  info.user_type = lines[line::kUserType];
  info.registration_time = lines[line::kRegistrationTime];
  info.user_space = lines[line::kQuotaGib];
  info.setup_code = lines[line::kSetupCode];
  info.updater_version = lines[line::kUpdaterVersion];
  info.app_version = lines[line::kAppVersion];
  info.updater_md5 = lines[line::kUpdaterMd5];
  info.app_md5 = lines[line::kAppMd5];
  info.language_version = lines[line::kLanguageVersion];
  info.language_md5 = lines[line::kLanguageMd5];
  // Never a 64-bit Windows here, so the first pair of each library's lines applies.
  info.shell_extension_version = lines[line::kShellExt32Version];
  info.shell_extension_md5 = lines[line::kShellExt32Md5];
  info.main_db_md5 = lines[line::kMainDbMd5];
  info.shell_db_md5 = lines[line::kShellDbMd5];
  const auto total_use = WholeNumber(lines[line::kBytesInUse]);
  if (!total_use) {
    Warn(warn, rules.bad_use_message);
    return kAccountFailed;
  }
  info.total_use_size = *total_use;
  if (rules.read_display_name) {
    const auto name = base::Base64Decode(TrimBlanks(lines[line::kDisplayName]));
    // A line that does not decode, or decodes to "nil", gives an empty name.
    info.display_name = name && *name != "nil" ? *name : std::string();
  }
  info.context_menu_version = lines[line::kContextMenu32Version];
  info.context_menu_md5 = lines[line::kContextMenu32Md5];
  return kAccountSignedIn;
}

}  // namespace

// AddComputerFields sends this path Base64-encoded as the folder path.
std::string DefaultFolderPath() { return platform::GetDesktopFolder() + "/My VaneHold"; }

int CheckUser(const WebContext& ctx, const std::string& account, const std::string& password_digest,
              const std::string& computer_name, AccountInfo& info, const WarnFn& warn,
              std::stop_token stop) {
  if (RefusePlainHttp(ctx, info)) return kAccountFailed;
  OutgoingForm form;
  form.Signed(field::kUserName, account);
  AddComputerFields(computer_name, form);
  const std::string date = DateTextNow();
  // Only fields added with Signed go into the signature, here just the user name, together with
  // the same date that is posted with the request.
  const std::string signature = RequestSignature(form.SignedText(), date, password_digest);
  const std::string url = ctx.base_url + kSignInPath;
  std::vector<std::string> lines;
  info.delivered =
      PostToWeb(ctx, kSignInPath, date, signature, form.Fields(), lines, std::move(stop), &info.undelivered);
  if (!info.delivered) return kAccountFailed;
  // Either refusal code means a wrong name or password and is returned without logging; any other
  // status is logged with its URL.
  if (lines[0] != protocol::status::kAccepted) {
    if (lines[0] == protocol::status::kSignInRefused || lines[0] == protocol::status::kSignInRefusedOld)
      return kAccountRefused;
    LogReply("CheckUser", lines, url);
    return kAccountFailed;
  }
  const int result = ReadSuccessReply(lines, {"CheckUser", kMaintenance, true}, url, info, warn);
  // Secrets are registered only after every line has been read successfully.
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
  OutgoingForm form;
  // The e-mail and the password go as they are; the display name is Base64-encoded like the
  // computer name.
  form.Unsigned(field::kUserName, email)
      .Unsigned(field::kDisplayName, Base64Text(display_name))
      .Unsigned(field::kPassword, password);
  AddComputerFields(computer_name, form);
  // The request layer logs a "0" reply whole, before this function sees it.
  base::RegisterSecret(password);
  const std::string url = ctx.base_url + kRegisterPath;
  std::vector<std::string> lines;
  info.delivered =
      PostToWeb(ctx, kRegisterPath, "", "", form.Fields(), lines, std::move(stop), &info.undelivered);
  if (!info.delivered) return kAccountFailed;
  if (lines[0] != protocol::status::kAccepted) {
    // A service that echoed the form must not put the password into the log.
    LogReply("CreateUser", lines, url, password);
    // Only a status of kFailed is examined further: with a line at kAccountExistsLine equal to
    // kAccountExistsCode it means the account exists, otherwise a plain failure.
    if (lines[0] != protocol::status::kFailed) return kAccountOtherReply;
    return lines.size() > protocol::kAccountExistsLine &&
                   lines[protocol::kAccountExistsLine] == protocol::kAccountExistsCode
               ? kAccountExists
               : kAccountFailed;
  }
  const int result = ReadSuccessReply(lines, {"CreateUser", kBadRegisteredUse, false}, url, info, warn);
  if (result != kAccountSignedIn) return result;
  // These values come from the form, not the reply; password_digest stores base::MD5Text of the
  // password rather than the password.
  info.display_name = display_name;
  info.user_name = email;
  info.computer_name = computer_name;
  info.password_digest = base::MD5Text(password);
  base::RegisterSecret(info.private_key);
  base::RegisterSecret(info.password_digest);
  return kAccountSignedIn;
}

}  // namespace vh::web
