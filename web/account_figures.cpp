// The account figures that need no request: the quota test and the web site's sign-in link.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/percent_encoding.h"
#include "base/digest.h"
#include "base/error_log.h"
#include "web/account.h"
#include "web/reply_text.h"

namespace vh::web {
namespace {

// Bytes in one GiB (2^30); the quota text counts in these units, so a quota of at most 9998 GiB
// times this stays well inside int64.
constexpr std::int64_t kGiB = 1073741824;
// Quotas above this many GiB are unlimited.
constexpr std::int64_t kLargestQuota = 9998;

// The quota in GiB; nullopt when the text is not a whole number.
std::optional<std::int64_t> QuotaOf(std::string_view user_space) {
  // Blanks around the number are allowed. The digit test rejects signs, decimal points and empty
  // text before from_chars runs, since from_chars would accept a leading minus.
  user_space = TrimBlanks(user_space);
  if (user_space.empty() || !std::all_of(user_space.begin(), user_space.end(),
                                         [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::int64_t quota = 0;
  auto [end, error] = std::from_chars(user_space.data(), user_space.data() + user_space.size(), quota);
  // Too many digits for int64 still means a huge quota. Returning one past kLargestQuota makes the
  // caller treat it as unlimited rather than as unreadable text.
  if (error == std::errc::result_out_of_range) return kLargestQuota + 1;  // far past unlimited
  if (error != std::errc() || end != user_space.data() + user_space.size()) return std::nullopt;
  return quota;
}

std::string PercentEncoded(std::string_view text) {
  return base::PercentEncodeUnreserved(text, false);
}

}  // namespace

// True only when the upload must be refused. For example, quota "5" is 5368709120 bytes, so a
// total_use of 5368709000 plus a size of 200 reaches it and returns true, while a size of 100
// falls short and returns false. Unlimited and unreadable quotas never refuse.
bool CheckStorageQuota(std::int64_t size, std::string_view user_space, std::int64_t total_use,
                       std::atomic<bool>& show_message_once, const WarnFn& warn) {
  const auto quota = QuotaOf(user_space);
  if (!quota) {
    // Shared by the whole process, so a bad quota is logged once however often the check runs.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
      base::WriteErrorLog("CheckStorageQuota", "quota is not a number: " + std::string(user_space));
    return false;
  }
  if (*quota > kLargestQuota) return false;
  if (total_use + size < *quota * kGiB) return false;
  // The warning shows only while the caller's flag is still true, and showing it clears the flag.
  // Repeated refusals therefore warn once until the caller sets the flag again.
  if (show_message_once.exchange(false) && warn)
    warn("Vanehold - Backup Information",
         "Your VaneHold storage space is insufficient, files can't be uploaded");
  return true;
}

std::string HelpPageLink(const std::string& base_url) { return base_url + "/register/help.php"; }

std::string ForgotPasswordLink(const std::string& base_url) { return base_url + "/register/getmypwd.php"; }

std::string SiteSignInLink(const std::string& base_url, const std::string& user_name,
                           const std::string& password_digest, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char time_value[16];
  std::snprintf(time_value, sizeof time_value, "%02d%02d%02d", local.tm_hour,
                local.tm_min, local.tm_min);
  // The check value is the first 8 characters of the MD5 text of the user name followed by the
  // same time value that the link carries.
  const std::string check = base::MD5Text(user_name + time_value).substr(0, 8);
  return base_url + "/login.php?email=" + PercentEncoded(user_name) + "&pwd=" + password_digest +
         "&time=" + time_value + "&val=" + check;
}

}  // namespace vh::web
