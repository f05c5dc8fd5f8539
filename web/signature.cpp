/*
 * Produces and reads the date text that requests carry, and the signature that binds the signed
 * fields, that date and the password digest. SendSigned and SendMail take one date and pass it
 * both to RequestSignature and to the post.
 */
#include "web/signature.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base64.h"
#include "base/digest.h"

namespace vh::web {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string DateText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  // tm_gmtoff is in seconds east of UTC: -19800 gives -330 minutes, which is written as -0530.
  long offset_minutes = local.tm_gmtoff / 60;
  char sign = offset_minutes < 0 ? '-' : '+';
  offset_minutes = std::labs(offset_minutes);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday],
                local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, sign, offset_minutes / 60, offset_minutes % 60);
  return text;
}

std::string DateTextNow() { return DateText(std::time(nullptr)); }

std::string RequestSignature(std::string_view signed_fields, std::string_view date,
                             std::string_view password_digest) {
  // The date enters both the key and the message, so the same fields signed at another second give
  // a different signature.
  std::string key = base::MD5Text(std::string(password_digest) + std::string(date));
  std::string message = base::MD5Text(std::string(signed_fields) + std::string(date));
  return base::Base64Encode(base::HmacSha1(key, message));
}

bool ParseDateText822(std::string_view text, std::time_t& out) {
  char day[4] = {}, month[4] = {}, sign = 0;
  int mday = 0, year = 0, hour = 0, minute = 0, second = 0, offset = 0;
  std::string copy(text);
  int used = 0;
  // %n is not counted among the 9 conversions. Comparing it with the length rejects any trailing
  // text, and the sign is checked here by hand.
  if (std::sscanf(copy.c_str(), "%3s, %d %3s %d %d:%d:%d %c%4d%n", day, &mday, month, &year, &hour,
                  &minute, &second, &sign, &offset, &used) != 9 ||
      static_cast<std::size_t>(used) != copy.size() || (sign != '+' && sign != '-'))
    return false;
  int mon = -1;
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(month, kMonths[i]) == 0) mon = i;
  if (mon < 0 || mday < 1 || mday > 31 || hour > 23 || minute > 59 || second > 60 ||
      offset % 100 > 59)
    return false;
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = mon;
  utc.tm_mday = mday;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // The offset is HHMM: +0800 is 480 minutes, so 09:05:03 +0800 maps to 01:05:03 UTC.
  long offset_seconds = (offset / 100 * 60 + offset % 100) * 60L;
  out = timegm(&utc) - (sign == '-' ? -offset_seconds : offset_seconds);
  return true;
}

}  // namespace vh::web
