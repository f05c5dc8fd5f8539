#include "web/form_encoding.h"

#include <gtest/gtest.h>

namespace vh::web {
namespace {

TEST(FormEncoding, ValuesKeepPrintableAsciiAndEscapeTheRest) {
  struct Case {
    const char* value;
    const char* sent;
  };
  const Case cases[] = {
      {"YWJj+/==", "YWJj+/=="},          // Base64 travels unchanged
      {"a b", "a%20b"},                  // space
      {"\xC3\xA9", "%C3%A9"},            // é as its UTF-8 bytes
      {"*#%<>[]", "%2A%23%25%3C%3E%5B%5D"},
      {"p&ss", "p%26ss"},                // would split the field on the service's side
      {"tab\there", "tab%09here"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeFormValue(c.value), c.sent) << c.value;
}

TEST(FormEncoding, BodyJoinsLinesWithOneAmpersandAndTrims) {
  EXPECT_EQ(EncodeFormBody({"username=a@b.c"}), "username=a@b.c");
  EXPECT_EQ(EncodeFormBody({"username=a@b.c", "pcname=UEM="}), "username=a@b.c&pcname=UEM=");
  // Values are escaped before the text is trimmed, so a trailing space survives as %20.
  EXPECT_EQ(EncodeFormBody({" a=1", "b=x y "}), "a=1&b=x%20y%20");
  EXPECT_EQ(EncodeFormBody({}), "");
  // Only the value is escaped; a line without "=" stays as it is.
  EXPECT_EQ(EncodeFormBody({"na me=v", "plain"}), "na me=v&plain");
}

TEST(FormEncoding, ServiceDecodesWhatTheClientSends) {
  std::vector<FormField> fields;
  ASSERT_TRUE(DecodeFormBody(EncodeFormBody({"pwd=p&ss w\xC3\xA9", "b64=YWJj+/==", "empty="}), fields));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].name, "pwd");
  EXPECT_EQ(fields[0].value, "p&ss w\xC3\xA9");
  EXPECT_EQ(fields[1].value, "YWJj+/==");
  EXPECT_EQ(fields[2].value, "");
}

TEST(FormEncoding, MalformedEscapesAreRefused) {
  std::vector<FormField> fields;
  for (const char* body : {"a=%", "a=%4", "a=%G1", "a=1&b=%zz"})
    EXPECT_FALSE(DecodeFormBody(body, fields)) << body;
}

}  // namespace
}  // namespace vh::web
