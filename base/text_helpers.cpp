/*
 * Text parsing and formatting helpers: number and date checks, byte sizes in readable units, the
 * local UTC offset and blank trimming. Private helpers read fixed-width digit fields and month
 * lengths for ParseDateText. FormatTwoDecimals does the rounding for both size formatters.
 */
#include "base/text_helpers.h"

#include <algorithm>

namespace vh::base {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `width` digits at `pos`.
std::optional<int> Digits(std::string_view text, std::size_t pos, std::size_t width) {
  // Fails when the field would run past the end of the text.
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 is a leap year, 1900 is not. month must be 1 to 12, which ParseDateText
  // checks before calling.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// "#.##": the value rounded to two decimals, trailing zeros and a zero integer part dropped.
std::string FormatTwoDecimals(std::int64_t bytes, std::int64_t unit) {
  std::int64_t whole = bytes / unit;
  // Rounds the remainder to hundredths: 1536 bytes in KB gives whole 1 and (512*100+512)/1024 =
  // 50, so "1.5".
  std::int64_t hundredths = ((bytes % unit) * 100 + unit / 2) / unit;
  // Rounding may carry: 2047 bytes gives (1023*100+512)/1024 = 100, so whole becomes 2 and the
  // text is "2".
  if (hundredths == 100) {
    ++whole;
    hundredths = 0;
  }
  std::string text = whole == 0 ? std::string() : std::to_string(whole);
  if (hundredths != 0) {
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    // The second digit is written only when it is not zero, so 50 hundredths print as ".5".
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  return text;
}

}  // namespace

bool IsNumberText(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; })) {
    return false;
  }
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return true;
  if (text.find('.', dot + 1) != std::string_view::npos) return false;
  const auto before = text.substr(0, dot);
  // "10.5" has one zero before the dot and passes; "100.5" has two and fails.
  return std::count(before.begin(), before.end(), '0') <= 1;
}

std::optional<std::tm> ParseDateText(std::string_view text) {
  // Longer text is cut to its first 19 characters, so a trailing fraction or zone is ignored. A
  // text shorter than 16 characters, or of 17 or 18, is refused.
  text = text.substr(0, std::min<std::size_t>(text.size(), 19));
  if (text.size() != 16 && text.size() != 19) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':') return std::nullopt;
  if (text.size() == 19 && text[16] != ':') return std::nullopt;
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2);
  const auto minute = Digits(text, 14, 2);
  const auto second = text.size() == 19 ? Digits(text, 17, 2) : std::optional<int>(0);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) ||
      *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  std::tm result{};
  result.tm_year = *year - 1900;
  result.tm_mon = *month - 1;
  result.tm_mday = *day;
  result.tm_hour = *hour;
  result.tm_min = *minute;
  result.tm_sec = *second;
  // -1 leaves it to mktime to work out whether daylight saving applies.
  result.tm_isdst = -1;
  return result;
}

std::string FormatSizeText(std::int64_t bytes) {
  constexpr std::int64_t kKilo = 1024;
  constexpr std::int64_t kMega = kKilo * 1024;
  constexpr std::int64_t kGiga = kMega * 1024;
  if (bytes < kKilo) return std::to_string(bytes) + " Byte";
  if (bytes < kMega) return FormatTwoDecimals(bytes, kKilo) + " KB";
  if (bytes < kGiga) return FormatTwoDecimals(bytes, kMega) + " MB";
  return FormatTwoDecimals(bytes, kGiga) + " GB";
}

std::string FormatSizeTextInMB(std::int64_t bytes) {
  constexpr std::int64_t kMega = 1024 * 1024;
  if (bytes < kMega) return FormatSizeText(bytes);
  return FormatTwoDecimals(bytes, kMega) + " MB";
}

std::int64_t GetLocalTimeOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff counts seconds east of UTC, so 3600 gives 60.
  return local.tm_gmtoff / 60;
}

std::string TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  // An empty text, or one of blanks only, gives an empty result.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

}  // namespace vh::base
