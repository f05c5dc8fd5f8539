/*
 * Tests the referral window's texts. State codes 0 and 1 have words, and any other code shows as
 * Unknown with the code in brackets. Rows keep the reply's order and are numbered from 1. Their
 * dates drop the fraction and go through ServiceTimeAsLocal.
 */
#include "presentation/referral_texts.h"

#include <gtest/gtest.h>

#include "presentation/service_time.h"

namespace vh::presentation {
namespace {

TEST(ReferralTexts, TheStateCodesAndTheRowsInReplyOrder) {
  EXPECT_EQ(ReferralStateText("0"), "Registered");
  EXPECT_EQ(ReferralStateText("1"), "Installed");
  EXPECT_EQ(ReferralStateText("2"), "Unknown (2)");
  EXPECT_EQ(ReferralStateText(""), "Unknown ()");
  const std::vector<ReferralRowText> rows =
      ReferralRows({{"b@example.com", "1", "2024-05-01 10:11:12.000"}, {"a@example.com", "0", "2024-05-02 00:00:00"}});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].number, "1");
  EXPECT_EQ(rows[0].email, "b@example.com");
  EXPECT_EQ(rows[0].state, "Installed");
  EXPECT_EQ(rows[0].date, ServiceTimeAsLocal("2024-05-01 10:11:12"));
  EXPECT_EQ(rows[1].number, "2");
  EXPECT_EQ(rows[1].state, "Registered");
  EXPECT_TRUE(ReferralRows({}).empty());
}

}  // namespace
}  // namespace vh::presentation
