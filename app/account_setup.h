#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "web/account.h"
#include "web/web_context.h"

namespace vh::app {

// What a user types to sign up or to sign in.
struct AccountForm {
  std::string email;
  std::string display_name;  // sign-up only
  std::string password;
  std::string computer_name;
};

// The first thing wrong with a sign-up, in the order the sign-up page checks.
enum class SignUpProblem { kNone, kNoName, kBadEmail, kBadPassword, kNoComputerName };

SignUpProblem CheckSignUp(const AccountForm& form);

enum class AccountResult {
  kSignedIn,
  kInvalid,      // the form is incomplete (see SignUpProblem)
  kRefused,      // wrong name or password
  kExists,       // registration: the account name is taken
  kUnreachable,  // the service did not answer
  kNotHttps,     // the service URL is not https, so nothing was sent
  kFailed,       // the service answered something else
  kNotStored,    // signed in, but the configuration could not be written
  kNoIndex,      // signed in, but the account's folders could not be read
};

struct AccountOutcome {
  AccountResult result = AccountResult::kFailed;
  SignUpProblem problem = SignUpProblem::kNone;  // kInvalid
  std::string account_name;
  std::string service_url;
  std::string detail;  // kNotHttps: why
  std::int64_t account_number = 0;
  std::int64_t computer_number = 0;
  std::string setup_code;  // kSignedIn: the account's set-up code; "2" leads a new sign-in to the tour
};

// Where an account is set up: the service, and the configuration file it is stored in.
struct AccountPlace {
  web::WebContext web;
  std::string config_path;
  std::string machine_key;  // encrypts the stored password digest
  web::WarnFn warn;
  std::stop_token stop;
};

// Registers an account (which signs it in) and stores it in the configuration, with "Login
// Automatically" on, then makes the default backup folder. Waits for the service.
AccountOutcome RegisterAccount(const AccountPlace& place, AccountForm form, web::AccountInfo& info);
// Signs in to an existing account and stores it the same way; `info` then names who signed in,
// as a registration's does.
AccountOutcome SignInAccount(const AccountPlace& place, AccountForm form, web::AccountInfo& info);

}  // namespace vh::app
