/*
 * Tests the sharing addresses built for each site and for referrals, the web mail list, and the
 * texts of the shared-links window.
 */
#include "presentation/share_on.h"

#include <gtest/gtest.h>

#include <string>

#include "presentation/link_texts.h"

namespace vh::presentation {
namespace {

TEST(ShareOn, EachSiteGetsTheLinkAndNameURLEncodedUnderItsOwnKeys) {
  const std::string link = "https://127.0.0.1:47080/file/0123456789abcdef0123456789abcdef";
  const std::string encoded = "https%3A%2F%2F127.0.0.1%3A47080%2Ffile%2F0123456789abcdef0123456789abcdef";
  struct Case {
    ShareSite site;
    const char* label;
    std::string address;
  };
  // The link and the name are percent-encoded, the name as UTF-8 with a space as %20, so é becomes
  // %C3%A9 and & becomes %26. Friendster builds a mail address with the name as subject and the
  // link as body. Labels are compared exactly, the Facebook one with its trailing blank.
  const Case cases[] = {
      {ShareSite::kFacebook, "Facebook ", "https://www.facebook.com/sharer/sharer.php?u=" + encoded},
      {ShareSite::kTwitter, "Twitter",
       "https://twitter.com/intent/tweet?url=" + encoded + "&via=AddThis&text=Q1%20%26%20Q2%20r%C3%A9sum%C3%A9%3F"},
      {ShareSite::kFriendster, "Friendster", "mailto:?subject=Q1%20%26%20Q2%20r%C3%A9sum%C3%A9%3F&body=" + encoded},
      {ShareSite::kDigg, "Digg", "https://digg.com/submit?url=" + encoded},
      {ShareSite::kStumbleUpon, "StumbleUpon", "https://mix.com/add?url=" + encoded},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ShareSiteLabel(c.site), c.label);
    EXPECT_EQ(ShareLinkAddress(c.site, link, "Q1 & Q2 résumé?"), c.address) << c.label;
    EXPECT_EQ(ShareLinkAddress(c.site, "", "name"), "") << c.label << ": nothing while the link is empty";
  }
}

TEST(ShareOn, TheReferralAddressesCarryTheTrimmedLink) {
  // Blanks around the link are trimmed before encoding, and a link that is blank after trimming
  // gives an empty address.
  EXPECT_EQ(ReferralFacebookAddress("  https://h/referral/ab  "), "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fh%2Freferral%2Fab");
  // The status text is encoded inside the home address, which is encoded again as one value.
  EXPECT_EQ(ReferralTwitterAddress(" https://h/r "),
            "https://twitter.com/login?redirect_after_login=https%3A%2F%2Ftwitter.com%2Fhome%3Fstatus%3D"
            "Backup%2520your%2520PC%2520online%2520with%2520Vanehold%252C%25202GB%2520account%2520is%2520free%2521"
            "%2520Get%2520extra%25201%2520GB%2520space%2520use%2520this%2520link%2520https%253A%252F%252Fh%252Fr");
  EXPECT_EQ(ReferralFacebookAddress(" "), "");
  EXPECT_EQ(ReferralTwitterAddress(""), "");
  // Labels keep their punctuation and leading blank, since they are compared exactly. Each address
  // must begin with https.
  ASSERT_EQ(WebMailProviders().size(), 7u);
  EXPECT_STREQ(WebMailProviders().front().label, " Hotmail,");
  EXPECT_STREQ(WebMailProviders().back().label, "Verizon.");
  for (const WebMailProvider& p : WebMailProviders()) EXPECT_EQ(std::string(p.address).rfind("https://", 0), 0u) << p.label;
}

TEST(LinkTexts, TheWindowsTextsAndQuestions) {
  // The time column keeps the first sixteen characters, dropping the seconds, and an empty time
  // stays empty. Only the not-in-backup-folder failure quotes the path it is given.
  EXPECT_EQ(LinkTimeColumn("2024-05-01 10:11:12"), "2024-05-01 10:11");
  EXPECT_EQ(LinkTimeColumn(""), "");
  EXPECT_EQ(DeleteLinkQuestion("Report").text, "Are you sure you would like to delete \"Report\"? ");
  EXPECT_EQ(RemoveLinkFileQuestion("a.txt").text, "Are you sure you would like to remove \"a.txt\"? ");
  EXPECT_EQ(RemoveLinkFileQuestion("a.txt").caption, "Vanehold");
  EXPECT_EQ(LinkFailureText(app::LinkResult::kEmptyName, "/p"), "Enter your link name.");
  EXPECT_EQ(LinkFailureText(app::LinkResult::kFailed, "/p"), "We encountered an internal error. Please try again.");
  EXPECT_EQ(LinkFailureText(app::LinkResult::kNotInBackupFolder, "/p/a"),
            "\"/p/a\" is not a file of a backup folder on this computer.");
}

}  // namespace
}  // namespace vh::presentation
