#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vh::presentation {

// The addresses the "share on" labels open in the browser: pure, so each is tested by case. Every
// value is URL-encoded (RFC 3986: all but letters, digits, "-", ".", "_" and "~"). Each is empty
// while the public link is empty: the label then does nothing.

// A file link (the links window and the link editor); `name` is the link's name.
enum class ShareSite { kFacebook, kTwitter, kFriendster, kDigg, kStumbleUpon };
// The label's text, as shown: "Facebook " (with its blank), "Twitter", "Friendster", "Digg",
// "StumbleUpon".
const char* ShareSiteLabel(ShareSite site);
// Facebook's share page (u = link); Twitter's (url = link, via = AddThis, text = name); Digg's
// submit page (url = link); for StumbleUpon its successor Mix (url = link); Friendster is gone,
// so an e-mail (subject = name, body = link).
std::string ShareLinkAddress(ShareSite site, std::string_view public_link, std::string_view name);

// The referral page: Facebook's share page (u = the trimmed link), and Twitter's sign-in page
// leading on to its home page with the status text "Backup your PC online with Vanehold, 2GB
// account is free! Get extra 1 GB space use this link " and the trimmed link.
std::string ReferralFacebookAddress(std::string_view referral_link);
std::string ReferralTwitterAddress(std::string_view referral_link);

// The web mail providers of the referral page, by their label, and the sign-in page each opens.
struct WebMailProvider {
  const char* label;  // " Hotmail,", "AOL,", "Gmail,", "Yahoo,", "Att,", "Comcast,", "Verizon."
  const char* address;
};
std::span<const WebMailProvider> WebMailProviders();

}  // namespace vh::presentation
