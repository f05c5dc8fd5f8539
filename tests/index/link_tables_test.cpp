#include "index/link_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"

namespace vh::index {
namespace {

std::string B64(const std::string& text) { return base::Base64Encode(text); }

std::string LinkXml(const std::string& id, const std::string& name) {
  return "<row><id>" + id + "</id><userid>7</userid><linkname>" + B64(name) +
         "</linkname><linkaddr>00ff</linkaddr><summary>" + B64("Sum") +
         "</summary><status>1</status><createtime>2024-05-01 10:11:12</createtime></row>";
}
std::string FileXml(const std::string& link, const std::string& name, const std::string& count = "3") {
  return "<row><id>9</id><userid>7</userid><linkinfoid>" + link + "</linkinfoid><folderid>F1</folderid><filename>" +
         B64(name) + "</filename><downloadcount>" + count +
         "</downloadcount><status>1</status><createtime>2024-05-02 10:11:12</createtime></row>";
}
std::string Reply(const std::string& links, const std::string& files) {
  return "<?xml version=\"1.0\"?><index><table name=\"linkinfo\">" + links + "</table><table name=\"filesharelink\">" +
         files + "</table></index>";
}

TEST(LinkTables, BothTablesAreReadWithTheirNamesDecoded) {
  std::string error;
  const auto tables = ParseLinkTables(Reply(LinkXml("4", "Réport"), FileXml("4", "a b.txt") + FileXml("4", "c.pdf", "0")),
                                      LinkReply::kBoth, error);
  ASSERT_TRUE(tables) << error;
  ASSERT_EQ(tables->links.size(), 1u);
  EXPECT_EQ(tables->links[0].id, 4);
  EXPECT_EQ(tables->links[0].linkname, "Réport");
  EXPECT_EQ(tables->links[0].linkaddr, "00ff");
  EXPECT_EQ(tables->links[0].summary, "Sum");
  EXPECT_EQ(tables->links[0].createtime, "2024-05-01 10:11:12");
  ASSERT_EQ(tables->files.size(), 2u);
  EXPECT_EQ(tables->files[0].filename, "a b.txt");
  EXPECT_EQ(tables->files[0].downloadcount, 3);
  EXPECT_EQ(tables->files[1].linkinfoid, 4);
  EXPECT_EQ(tables->files[1].folderid, "F1");
}

TEST(LinkTables, ARefusalOrAnotherLayoutFailsAndABadRowIsLeftOut) {
  struct Case {
    std::string reply;
    LinkReply expected;
    bool parsed;
    std::size_t files, refused;
  };
  const Case cases[] = {
      {"0\r\n", LinkReply::kLinks, false, 0, 0},
      {Reply(LinkXml("4", "L"), ""), LinkReply::kLinks, true, 0, 0},
      {"<index><table name=\"linkinfo\"></table></index>", LinkReply::kBoth, false, 0, 0},  // no files table
      {"<index><table name=\"filesharelink\">" + FileXml("4", "a") + "</table></index>", LinkReply::kFiles, true, 1, 0},
      {Reply("<row><id>4</id></row>", ""), LinkReply::kLinks, false, 0, 0},  // a column missing
      {Reply("", FileXml("4", "a") + FileXml("4", "b", "many")), LinkReply::kFiles, true, 1, 1},  // a bad count
      {Reply("", FileXml("4", "../up") + FileXml("4", "ok")), LinkReply::kFiles, true, 1, 1},     // no entry name
      {Reply("", FileXml("4", "..")), LinkReply::kFiles, true, 0, 1},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto tables = ParseLinkTables(c.reply, c.expected, error);
    ASSERT_EQ(tables.has_value(), c.parsed) << c.reply << " " << error;
    if (!tables) continue;
    EXPECT_EQ(tables->files.size(), c.files) << c.reply;
    EXPECT_EQ(tables->refused_rows.size(), c.refused) << c.reply;
  }
}

}  // namespace
}  // namespace vh::index
