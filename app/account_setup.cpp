/*
 * Checks a sign-up or sign-in form, sends it to the service, and turns the reply into an
 * AccountOutcome. RegisterAccount checks every field with CheckSignUp, while SignInAccount checks
 * only the computer name and sends an MD5 digest of the password instead of the password. Both
 * share NotSignedIn, which maps any failed reply to an AccountResult. On success both share Store,
 * which writes the credentials and "Login Automatically" to the configuration file and then
 * creates the default backup folder. The caller's AccountInfo is filled by the service call and,
 * on sign-in, completed here with who signed in.
 */
#include "app/account_setup.h"

#include <filesystem>

#include "app/contact_rules.h"
#include "base/digest.h"
#include "base/text_helpers.h"
#include "store/config.h"

namespace vh::app {
namespace {

// Returns an empty string when `s` holds only blanks; otherwise it cuts from the first to the last
// non-blank, so "  pc1 \n" gives "pc1".
std::string Trimmed(const std::string& s) {
  auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Fills only the result, the account name (the e-mail) and the service URL; every other field
// keeps its default.
AccountOutcome Outcome(AccountResult result, const AccountPlace& place, const AccountForm& form) {
  AccountOutcome outcome;
  outcome.result = result;
  outcome.account_name = form.email;
  outcome.service_url = place.web.base_url;
  return outcome;
}

// What an answer other than success means.
AccountOutcome NotSignedIn(int result, const web::AccountInfo& info, const AccountPlace& place,
                           const AccountForm& form) {
  // Delivery is checked before the result code, so a reply that never arrived is never read as
  // refused. Only a kNotHttps failure keeps its own result; every other failure kind becomes
  // kUnreachable, and both carry the failure's detail.
  if (!info.delivered) {
    AccountOutcome outcome = Outcome(info.undelivered.kind == web::DeliveryFailure::Kind::kNotHttps
                                         ? AccountResult::kNotHttps
                                         : AccountResult::kUnreachable,
                                     place, form);
    outcome.detail = info.undelivered.detail;
    return outcome;
  }
  if (result == web::kAccountRefused) return Outcome(AccountResult::kRefused, place, form);
  if (result == web::kAccountExists) return Outcome(AccountResult::kExists, place, form);
  return Outcome(AccountResult::kFailed, place, form);
}

// Whoever has just signed in wants the client to sign in at start, and the default backup
// folder there to be filled from the first moment.
AccountOutcome Store(const AccountPlace& place, const AccountForm& form, const web::AccountInfo& info) {
  // The service has already accepted the account at this point, so a failed write gives kNotStored
  // rather than a failure. Because of the short-circuit, "Login Automatically" is not written when
  // the credentials could not be saved.
  if (!store::SaveCredentials(place.config_path, form.email, form.password, form.computer_name,
                              place.machine_key) ||
      !store::SaveLoginAutomatically(place.config_path, true))
    return Outcome(AccountResult::kNotStored, place, form);
  // A folder that cannot be created is ignored and does not change the kSignedIn result.
  std::error_code ignored;
  std::filesystem::create_directories(web::DefaultFolderPath(), ignored);
  AccountOutcome outcome = Outcome(AccountResult::kSignedIn, place, form);
  outcome.account_number = info.account_number;
  outcome.computer_number = info.computer_number;
  outcome.setup_code = info.setup_code;
  return outcome;
}

}  // namespace

SignUpProblem CheckSignUp(const AccountForm& form) {
  // The checks run in SignUpProblem's order and only the first problem is returned. The password
  // must be one or more regex word characters, so an empty password, or one with a space, gives
  // kBadPassword.
  if (Trimmed(form.display_name).empty()) return SignUpProblem::kNoName;
  if (!IsAccountEmail(form.email)) return SignUpProblem::kBadEmail;
  if (!base::MatchesPattern(form.password, R"(^\w+$)")) return SignUpProblem::kBadPassword;
  if (Trimmed(form.computer_name).empty()) return SignUpProblem::kNoComputerName;
  return SignUpProblem::kNone;
}

AccountOutcome RegisterAccount(const AccountPlace& place, AccountForm form, web::AccountInfo& info) {
  // The form arrives by value, so the trimming below never changes the caller's copy; the e-mail
  // and password are not trimmed.
  if (const SignUpProblem problem = CheckSignUp(form); problem != SignUpProblem::kNone) {
    AccountOutcome outcome = Outcome(AccountResult::kInvalid, place, form);
    outcome.problem = problem;
    return outcome;
  }
  form.display_name = Trimmed(form.display_name);
  form.computer_name = Trimmed(form.computer_name);
  const int result = web::CreateUser(place.web, form.email, form.display_name, form.password,
                                     form.computer_name, info, place.warn, place.stop);
  if (result != web::kAccountSignedIn) return NotSignedIn(result, info, place, form);
  return Store(place, form, info);
}

AccountOutcome SignInAccount(const AccountPlace& place, AccountForm form, web::AccountInfo& info) {
  form.computer_name = Trimmed(form.computer_name);
  if (form.computer_name.empty()) {
    AccountOutcome outcome = Outcome(AccountResult::kInvalid, place, form);
    outcome.problem = SignUpProblem::kNoComputerName;
    return outcome;
  }
  // The same digest that is sent is also stored into `info` below, so the caller gets the value
  // the service checked.
  const std::string digest = base::MD5Text(form.password);
  const int result =
      web::CheckUser(place.web, form.email, digest, form.computer_name, info, place.warn, place.stop);
  if (result != web::kAccountSignedIn) return NotSignedIn(result, info, place, form);
  // As a registration does, the reply is completed with who signed in.
  info.user_name = form.email;
  info.password_digest = digest;
  info.computer_name = form.computer_name;
  return Store(place, form, info);
}

}  // namespace vh::app
