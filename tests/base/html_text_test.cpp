#include "base/html_text.h"

#include <gtest/gtest.h>

TEST(HtmlEscape, EveryCharacterWithAMeaningInHtmlBecomesAReference) {
  EXPECT_EQ(vh::base::HtmlEscape("<script>alert('x')</script> & \"y\""),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;y&quot;");
  EXPECT_EQ(vh::base::HtmlEscape("plain éß"), "plain éß");
  EXPECT_EQ(vh::base::HtmlEscape("&amp;"), "&amp;amp;");
  // A control character (as a name may hold) is no markup, and no browser shows it.
  EXPECT_EQ(vh::base::HtmlEscape("a\x01" "b\x7F\tc\r\n"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\tc\r\n");
}
