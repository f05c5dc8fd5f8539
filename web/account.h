#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "web/web_context.h"
#include "web/web_request.h"

namespace vh::web {

// Shows a warning message box (or its headless stand-in).
using WarnFn = std::function<void(const std::string& caption, const std::string& text)>;

// Results of CheckUser and CreateUser.
inline constexpr int kAccountSignedIn = 1;
inline constexpr int kAccountRefused = 98;      // CheckUser: wrong name or password
inline constexpr int kAccountFailed = 0;
inline constexpr int kAccountExists = 1062;     // CreateUser
inline constexpr int kAccountOtherReply = -1;   // CreateUser

// What the service tells about the account and this computer at sign-in, line by line of its
// reply. A sign-in that fails part-way leaves the values read up to that point.
struct AccountInfo {
  std::int64_t account_number = 0;   // line 1
  std::int64_t computer_number = 0;  // line 2
  std::string public_key;            // line 3, storage access key
  std::string private_key;           // line 4, storage secret key: never logged
  std::string user_type;             // line 5
  std::string registration_time;     // line 6
  std::string user_space;            // line 7, quota in GiB as sent
  std::string setup_code;            // line 9, "2" leads to the wizard's tour
  std::string updater_version;       // line 11
  std::string app_version;           // line 12
  std::string updater_md5;           // line 13
  std::string app_md5;               // line 14
  std::string language_version;      // line 15
  std::string language_md5;          // line 16
  std::string shell_extension_version;  // line 17 (the 32-bit one; the 64-bit lines 19 and 20
  std::string shell_extension_md5;      // line 18  are for 64-bit Windows only)
  std::string main_db_md5;           // line 21
  std::string shell_db_md5;          // line 22
  std::int64_t total_use_size = 0;   // line 23, bytes in use on the service
  std::string display_name;          // line 24 at sign-in ("nil" = none); as given at registration
  std::string context_menu_version;  // line 25 (27 and 28 are for 64-bit Windows)
  std::string context_menu_md5;      // line 26

  // Written by a successful registration.
  std::string user_name;
  std::string computer_name;
  std::string password_digest;

  // False when the last CheckUser or CreateUser never got a reply from the service: the caller
  // then checks the connection again instead of asking for the password. `undelivered` says why.
  bool delivered = false;
  DeliveryFailure undelivered;
};

// Where sign-in and registration bind the account's default backup folder on this computer.
std::string DefaultFolderPath();

// Signs in: kAccountSignedIn, kAccountRefused or kAccountFailed. Like registration, nothing is
// sent unless the service URL is https (undelivered, kind kNotHttps).
int CheckUser(const WebContext& ctx, const std::string& account, const std::string& password_digest,
              const std::string& computer_name, AccountInfo& info, const WarnFn& warn,
              std::stop_token stop = {});

// Registers and signs in: kAccountSignedIn, kAccountExists, kAccountFailed or
// kAccountOtherReply. The request is unsigned; the password travels in the form.
int CreateUser(const WebContext& ctx, const std::string& email, const std::string& display_name,
               const std::string& password, const std::string& computer_name, AccountInfo& info,
               const WarnFn& warn, std::stop_token stop = {});

// True when an upload of `size` bytes would pass the quota (`user_space` GiB; above 9998 is
// unlimited). The first refusal of a run warns once, through `show_message_once`. A quota that
// is not a whole number refuses nothing (the service has the last word) and is logged once.
bool CheckStorageQuota(std::int64_t size, std::string_view user_space, std::int64_t total_use,
                       std::atomic<bool>& show_message_once, const WarnFn& warn);

// The service's help page, opened in the browser from the service centre.
std::string HelpPageLink(const std::string& base_url);
// The service's page that helps a user who forgot the password.
std::string ForgotPasswordLink(const std::string& base_url);

// The web site's sign-in link for `now` (local time): the time value "hhmmmm" and an 8-digit
// check. The e-mail address is percent-encoded, so its characters cannot add query fields.
std::string SiteSignInLink(const std::string& base_url, const std::string& user_name,
                           const std::string& password_digest, std::time_t now);

}  // namespace vh::web
