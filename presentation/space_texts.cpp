/*
 * Turns the quota text and used bytes into the space lines shown. Both functions read the quota
 * through QuotaGib, and a quota of 9999 GiB or more reads as unlimited.
 */
#include "presentation/space_texts.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "base/text_helpers.h"

namespace vh::presentation {
namespace {

constexpr std::int64_t kGib = 1073741824;
// 200 MiB, which is 200 × 1048576 bytes.
constexpr std::int64_t kLowSpaceBytes = 209715200;
constexpr std::int64_t kUnlimitedGib = 9999;

// The quota in GiB; text that is no number counts as no quota.
std::int64_t QuotaGib(const std::string& text) {
  std::int64_t gib = 0;
  // from_chars reads the leading digits and stops: "20GB" gives 20, while " 20" and "" fail and
  // count as no quota, and "-5" fails the positive test.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), gib);
  return error == std::errc() && gib > 0 ? gib : 0;
}

// "0.##": at most two decimals, no trailing zeros.
std::string Percent(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string UnlimitedText(std::int64_t used) { return base::FormatSizeText(used) + " of Unlimited GB."; }

}  // namespace

std::optional<UsageLine> MakeUsageLine(const app::SpaceFigures& space) {
  const std::int64_t quota = QuotaGib(space.quota_gib);
  if (quota == 0) return std::nullopt;
  if (quota >= kUnlimitedGib) return UsageLine{UnlimitedText(space.used_bytes), false, true};
  const std::int64_t quota_bytes = quota * kGib;
  return UsageLine{base::FormatSizeText(space.used_bytes) + " of " + base::FormatSizeText(quota_bytes) + " in use.",
                   quota_bytes - space.used_bytes <= kLowSpaceBytes, false};
}

std::string TotalSpaceText(const app::SpaceFigures& space) {
  const std::int64_t quota = QuotaGib(space.quota_gib);
  // Unlike MakeUsageLine, an unknown quota shows as unlimited here rather than as nothing.
  if (quota == 0 || quota >= kUnlimitedGib) return UnlimitedText(space.used_bytes);
  const std::string quota_text = base::FormatSizeText(quota * kGib);
  return base::FormatSizeText(space.used_bytes) + " of " + quota_text + " in use( " +
         Percent(static_cast<double>(space.used_bytes) / static_cast<double>(quota * kGib) * 100.0) + "% of " +
         quota_text + " used )";
}

}  // namespace vh::presentation
