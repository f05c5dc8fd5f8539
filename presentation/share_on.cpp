/*
 * Builds the browser addresses behind the share labels, with every query value percent-encoded
 * through Encoded. File links go to one of five sites chosen by ShareSite, and referral links go
 * to Facebook or to Twitter by way of its sign-in page.
 */
#include "presentation/share_on.h"

#include "base/percent_encoding.h"
#include "base/text_helpers.h"

namespace vh::presentation {
namespace {

std::string Encoded(std::string_view text) { return base::PercentEncodeUnreserved(text, false); }

// The labels are shown text, with the leading blank and the trailing comma or full stop included.
constexpr WebMailProvider kProviders[] = {
    {" Hotmail,", "https://outlook.live.com/owa/"},
    {"AOL,", "https://login.aol.com/"},
    {"Gmail,", "https://mail.google.com/"},
    {"Yahoo,", "https://login.yahoo.com/"},
    {"Att,", "https://signin.att.com/"},
    {"Comcast,", "https://login.xfinity.com/login"},
    {"Verizon.", "https://login.verizonwireless.com/"},
};

}  // namespace

const char* ShareSiteLabel(ShareSite site) {
  switch (site) {
    case ShareSite::kFacebook: return "Facebook ";
    case ShareSite::kTwitter: return "Twitter";
    case ShareSite::kFriendster: return "Friendster";
    case ShareSite::kDigg: return "Digg";
    case ShareSite::kStumbleUpon: return "StumbleUpon";
  }
  return "";
}

std::string ShareLinkAddress(ShareSite site, std::string_view public_link, std::string_view name) {
  // The link is not trimmed here, unlike in the referral addresses, so a link made only of blanks
  // still yields an address.
  if (public_link.empty()) return {};
  const std::string link = Encoded(public_link);
  switch (site) {
    case ShareSite::kFacebook:
      return "https://www.facebook.com/sharer/sharer.php?u=" + link;
    case ShareSite::kTwitter:
      // The name is encoded separately from the link, and an empty name leaves "text=" empty.
      return "https://twitter.com/intent/tweet?url=" + link + "&via=AddThis&text=" + Encoded(name);
    case ShareSite::kFriendster:
      return "mailto:?subject=" + Encoded(name) + "&body=" + link;
    case ShareSite::kDigg:
      return "https://digg.com/submit?url=" + link;
    case ShareSite::kStumbleUpon:
      return "https://mix.com/add?url=" + link;
  }
  return {};
}

std::string ReferralFacebookAddress(std::string_view referral_link) {
  const std::string link = base::TrimBlanks(referral_link);
  if (link.empty()) return {};
  return "https://www.facebook.com/sharer/sharer.php?u=" + Encoded(link);
}

std::string ReferralTwitterAddress(std::string_view referral_link) {
  const std::string link = base::TrimBlanks(referral_link);
  if (link.empty()) return {};
  // The status text is encoded once as the query of the home address, and that whole address is
  // encoded again as the redirect value, so each character of the link is encoded twice.
  const std::string home =
      "https://twitter.com/home?status=" +
      Encoded("Backup your PC online with Vanehold, 2GB account is free! Get extra 1 GB space use this link " + link);
  return "https://twitter.com/login?redirect_after_login=" + Encoded(home);
}

// The span views a static array, so it stays valid for the life of the program.
std::span<const WebMailProvider> WebMailProviders() { return kProviders; }

}  // namespace vh::presentation
