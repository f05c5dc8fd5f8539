/*
 * Checks ParseIndexDocument, which reads the index reply XML into typed tables. It reads every
 * table and column of a full reply, whatever the text encoding and layout. A reply it cannot read
 * in full, or one missing a table or column, is refused as a whole with an error text. A row with
 * a bad number or an unusable name is left out and described in refused_rows while all other rows
 * stay. Replies are built with the IndexReply helpers; MustParse handles the readable cases.
 */
#include "index/index_document.h"

#include <gtest/gtest.h>

#include "tests/index/index_reply.h"

namespace vh::index {
namespace {

using test::B64;
using test::FileXml;
using test::FolderXml;
using test::FullReply;
using test::IndexReply;

// A failed parse is recorded without stopping the test, and an empty document is returned so the
// size checks that follow fail with clear counts.
IndexDocument MustParse(const std::string& bytes) {
  std::string error;
  auto doc = ParseIndexDocument(bytes, error);
  EXPECT_TRUE(doc.has_value()) << error;
  EXPECT_EQ(error, "");
  return doc.value_or(IndexDocument{});
}

TEST(ParseIndexDocument, ReadsEveryTableOfAFullReply) {
  const IndexDocument doc = MustParse(FullReply().Xml());

  ASSERT_EQ(doc.folders.size(), 2u);
  EXPECT_EQ(doc.folders[0].folderid, "ROOT1");
  EXPECT_EQ(doc.folders[0].prefolderid, "");
  EXPECT_EQ(doc.folders[0].foldername, "Documents");
  EXPECT_EQ(doc.folders[1].folderid, "SUB1");
  EXPECT_EQ(doc.folders[1].prefolderid, "ROOT1");
  EXPECT_EQ(doc.folders[1].foldername, "Déjà vu l'été");
  EXPECT_EQ(doc.folders[1].act, "A");
  EXPECT_EQ(doc.folders[1].lastmodifiedtime, "2011-03-01 10:00:00");
  // Numbers arrive as element text and come out as integers.
  EXPECT_EQ(doc.folders[1].pcid, 3);

  ASSERT_EQ(doc.files.size(), 2u);
  const FileRow& file = doc.files[1];
  EXPECT_EQ(file.id, 501);
  EXPECT_EQ(file.s3fileid, "fedcba9876543210fedcba9876543210");
  EXPECT_EQ(file.folderid, "SUB1");
  EXPECT_EQ(file.act, "E");
  EXPECT_EQ(file.filename, "O'Brien – plan.odt");
  EXPECT_EQ(file.version, 5);
  EXPECT_EQ(file.size, 99);
  EXPECT_EQ(file.pcid, 4);
  EXPECT_EQ(file.lastmodifiedtime, "2011-03-02 11:00:00");

  EXPECT_EQ(doc.last_login_times, std::vector<std::string>{"2011-03-04 05:06:07"});
  ASSERT_EQ(doc.computers.size(), 2u);
  EXPECT_EQ(doc.computers[1].pcname, "Laptop ünd Co");
  EXPECT_EQ(doc.computers[1].pcid, 4);
  ASSERT_EQ(doc.backup_folders.size(), 2u);
  EXPECT_EQ(doc.backup_folders[1].foldername, "My Vanehold");
  EXPECT_EQ(doc.backup_folders[1].folderid, "ROOT2");
  EXPECT_EQ(doc.backup_folders[1].lastmodifiedtime, "2011-01-01 08:00:00");
  EXPECT_EQ(doc.backup_folders[1].pcid, 4);
  ASSERT_EQ(doc.local_backup_folders.size(), 1u);
  EXPECT_EQ(doc.local_backup_folders[0].folderpath, "/home/alice/Documents");
  EXPECT_EQ(doc.local_backup_folders[0].folderid, "ROOT1");
  EXPECT_EQ(doc.local_backup_folders[0].pcid, 3);

  ASSERT_EQ(doc.groups.size(), 2u);
  EXPECT_EQ(doc.groups[0].id, 11);
  EXPECT_EQ(doc.groups[0].userid, 7);
  EXPECT_EQ(doc.groups[0].gname, "Family");
  EXPECT_EQ(doc.groups[0].createtime, "2010-12-24 18:00:00");
  ASSERT_EQ(doc.contacts.size(), 3u);
  EXPECT_EQ(doc.contacts[0].id, 21);
  EXPECT_EQ(doc.contacts[0].groupid, 11);
  EXPECT_EQ(doc.contacts[0].fname, "Bob");
  EXPECT_EQ(doc.contacts[0].email, "bob@example.org");
  EXPECT_EQ(doc.contacts[0].activetime, "2011-03-01 09:00:00");
  // A contact's activetime is optional and stays empty when the row gives none.
  EXPECT_EQ(doc.contacts[1].activetime, std::nullopt);  // never used
  ASSERT_EQ(doc.shares.size(), 1u);
  EXPECT_EQ(doc.shares[0].id, 31);
  EXPECT_EQ(doc.shares[0].status, 1);
  EXPECT_EQ(doc.shares[0].folderid, "SUB1");
  EXPECT_EQ(doc.shares[0].username, "alice");
  EXPECT_EQ(doc.shares[0].surname, "Alice Ödegaard");
  EXPECT_EQ(doc.shares[0].shareaddr, "tok3n");
  EXPECT_EQ(doc.shares[0].remark, "Have a look");
  ASSERT_EQ(doc.share_members.size(), 2u);
  EXPECT_EQ(doc.share_members[1].id, 42);
  EXPECT_EQ(doc.share_members[1].sharefolderid, 31);
  EXPECT_EQ(doc.share_members[1].friendid, 23);
  EXPECT_EQ(doc.share_members[1].email, "dan@example.org");
  // A well-formed full reply loses no rows.
  EXPECT_TRUE(doc.refused_rows.empty());
}

// UTF-16 of a UTF-8 text made of one- and two-byte characters.
std::string Utf16(const std::string& utf8, bool big_endian) {
  // Only one- and two-byte UTF-8 sequences are handled: a lead byte of 0xC0 or more takes the next
  // byte as well, so "Ä" (C3 84) gives ((0x03) << 6) | 0x04 = 0xC4, written as 00 C4 in big-endian
  // order or C4 00 in little-endian order.
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned code = static_cast<unsigned char>(utf8[i]);
    if (code >= 0xC0) code = ((code & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    const char high = static_cast<char>(code >> 8), low = static_cast<char>(code & 0xFF);
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST(ParseIndexDocument, AByteOrderMarkSelectsTheEncoding) {
  IndexReply reply;
  reply.Row("vhgroup", test::GroupXml("11", "Family"))
      .Row("lastlogintime", test::LastLoginXml("2011-03-04 05:06:07 Ä"));  // a plain non-ASCII value
  std::string xml = reply.Xml();
  // The body is everything after the UTF-8 declaration, so it can be given a UTF-16 declaration
  // instead; this relies on Xml() starting with exactly that text.
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  const std::string body = xml.substr(declaration.size());
  const std::string utf16_declaration = "<?xml version=\"1.0\" encoding=\"utf-16\"?>";
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Every encoding must give the same values, including the non-ASCII login time.
  const Case cases[] = {
      {"UTF-8 without a mark", xml},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + xml},
      {"UTF-16 little-endian", "\xFF\xFE" + Utf16(utf16_declaration + body, false)},
      {"UTF-16 big-endian", "\xFE\xFF" + Utf16(utf16_declaration + body, true)},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto doc = ParseIndexDocument(c.bytes, error);
    ASSERT_TRUE(doc.has_value()) << c.name << ": " << error;
    EXPECT_EQ(doc->last_login_times, std::vector<std::string>{"2011-03-04 05:06:07 Ä"}) << c.name;
    ASSERT_EQ(doc->groups.size(), 1u) << c.name;
    EXPECT_EQ(doc->groups[0].gname, "Family") << c.name;
  }
}

TEST(ParseIndexDocument, FindsTablesAnywhereAndReadsColumnsByName) {
  // Tables nested at any depth, the first of a name wins, columns in any order, extra columns,
  // comments and layout between rows, a CDATA value and layout around numbers and ids.
  IndexReply reply;
  // The default vhgroup table is dropped so that only the tables inserted below can supply groups.
  reply.Drop("vhgroup");
  std::string xml = reply.Xml();
  const std::string groups =
      "<deep><deeper><table name=\"vhgroup\"><!-- groups -->\n"
      "  <g><createtime><![CDATA[2010-12-24 18:00:00]]></createtime><extra>x</extra>"
      "<gname>\n" + B64("Family") + "\n</gname><userid>\n 7 \n</userid><id>11</id></g>\n"
      "  text between rows\n"
      "  <g><id>12</id><userid>7</userid><gname>" + B64("Work") + "</gname><createtime/></g>"
      "</table></deeper></deep>"
      "<table name=\"vhgroup\"><g><id>99</id><userid>7</userid><gname/><createtime/></g></table>";
  // The extra tables go inside the root element, just before it closes.
  xml.insert(xml.find("</root>"), groups);
  const IndexDocument doc = MustParse(xml);
  // Two groups, not three: the later vhgroup table with id 99 is ignored because the first table
  // of a name wins.
  ASSERT_EQ(doc.groups.size(), 2u);
  EXPECT_EQ(doc.groups[0].id, 11);
  EXPECT_EQ(doc.groups[0].userid, 7);
  EXPECT_EQ(doc.groups[0].gname, "Family");
  EXPECT_EQ(doc.groups[0].createtime, "2010-12-24 18:00:00");
  EXPECT_EQ(doc.groups[1].id, 12);
  EXPECT_EQ(doc.groups[1].gname, "Work");
  // An empty element gives an empty string, not a missing column.
  EXPECT_EQ(doc.groups[1].createtime, "");
}

TEST(ParseIndexDocument, RefusesTheWholeReplyWhenItCannotBeReadCompletely) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string error_part;
  };
  const std::string full = FullReply().Xml();
  auto replace = [&full](const std::string& from, const std::string& to) {
    std::string xml = full;
    xml.replace(xml.find(from), from.size(), to);
    return xml;
  };
  // Every case must end in no document and an error that contains the expected part.
  std::vector<Case> cases = {
      {"empty body", "", "not well-formed"},
      {"a status line", "1\r\n", "not well-formed"},
      {"cut short", full.substr(0, full.size() / 2), "not well-formed"},
      {"mismatched tags", replace("</root>", "</rot>"), "not well-formed"},
      {"missing column", replace("<lastlogintime>2011-03-04 05:06:07</lastlogintime>", ""),
       "table \"lastlogintime\" row 1: no column \"lastlogintime\""},
      {"column name in another case",
       replace("<gname>" + B64("Family") + "</gname>", "<GName>" + B64("Family") + "</GName>"),
       "no column \"gname\""},
  };
  // Each of the ten tables is required; dropping any one of them refuses the reply and names that
  // table.
  for (const char* table : {"folderlist", "s3synchronize", "lastlogintime", "userpclist", "watcherfolderlist",
                            "localwatcherfolderlist", "vhgroup", "vhfriend", "sharefolder", "sharefolderfriend"}) {
    IndexReply reply = FullReply();
    cases.push_back({table, reply.Drop(table).Xml(), "no table \"" + std::string(table) + "\""});
  }
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseIndexDocument(c.bytes, error).has_value()) << c.name;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
  }
}

TEST(ParseIndexDocument, LeavesOutRowsWithAMalformedNumberAndKeepsTheRest) {
  struct Case {
    const char* table;
    std::string from;  // in the full reply: the first occurrence is the bad row's
    std::string to;
    std::string refused;
  };
  const Case cases[] = {
      {"s3synchronize", "<version>5</version>", "<version>five</version>",
       "table \"s3synchronize\" row 2 refused: column \"version\" is not a decimal integer"},
      {"s3synchronize", "<pcid>4</pcid><lastmodifiedtime>2011-03-02", "<pcid></pcid><lastmodifiedtime>2011-03-02",
       "table \"s3synchronize\" row 1 refused: column \"pcid\" is not a decimal integer"},
      {"s3synchronize", "<size>99</size>", "<size>9.9</size>", "row 2 refused: column \"size\""},
      {"folderlist", "<pcid>3</pcid></row>", "<pcid> </pcid></row>",
       "table \"folderlist\" row 1 refused: column \"pcid\""},
      {"userpclist", "<pcid>4</pcid></row>", "<pcid>4x</pcid></row>", "table \"userpclist\" row 2 refused"},
      {"sharefolder", "<status>1</status>", "<status>99999999999999999999</status>",
       "table \"sharefolder\" row 1 refused: column \"status\""},
      {"vhfriend", "<groupid>0</groupid>", "<groupid></groupid>", "table \"vhfriend\" row 2 refused"},
  };
  const IndexDocument whole = MustParse(FullReply().Xml());
  for (const Case& c : cases) {
    std::string xml = FullReply().Xml();
    const auto at = xml.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    xml.replace(at, c.from.size(), c.to);
    const IndexDocument doc = MustParse(xml);
    ASSERT_EQ(doc.refused_rows.size(), 1u) << c.table;
    EXPECT_NE(doc.refused_rows[0].find(c.refused), std::string::npos) << doc.refused_rows[0];
    // Only the bad row is missing; every other table keeps all its rows.
    const std::string table = c.table;
    // The bool converts to 1 only for the table the case damaged, so just that table is one row
    // short.
    EXPECT_EQ(doc.files.size(), whole.files.size() - (table == "s3synchronize")) << c.table;
    EXPECT_EQ(doc.folders.size(), whole.folders.size() - (table == "folderlist")) << c.table;
    EXPECT_EQ(doc.computers.size(), whole.computers.size() - (table == "userpclist")) << c.table;
    EXPECT_EQ(doc.shares.size(), whole.shares.size() - (table == "sharefolder")) << c.table;
    EXPECT_EQ(doc.contacts.size(), whole.contacts.size() - (table == "vhfriend")) << c.table;
    // No case touches these, so they must match the undamaged parse exactly.
    EXPECT_EQ(doc.share_members.size(), whole.share_members.size()) << c.table;
    EXPECT_EQ(doc.last_login_times, whole.last_login_times) << c.table;
  }
}

// A row with a bad name and a non-numeric version is refused once, not once per fault.
TEST(ParseIndexDocument, ARowWithABadNumberAndABadNameIsListedOnce) {
  IndexReply reply;
  reply.Row("s3synchronize", FileXml("ROOT1", "..", "A", "0123456789abcdef0123456789abcdef", "two"))
      .Row("s3synchronize", FileXml("ROOT1", "fine.txt", "A"));
  const IndexDocument doc = MustParse(reply.Xml());
  ASSERT_EQ(doc.files.size(), 1u);
  EXPECT_EQ(doc.files[0].filename, "fine.txt");
  EXPECT_EQ(doc.refused_rows.size(), 1u);
}

TEST(ParseIndexDocument, LeavesOutRowsWhoseNamesCannotBeFolderEntries) {
  struct Case {
    const char* name;
    std::string bytes;  // the decoded name
  };
  const Case cases[] = {
      {"parent", ".."},
      {"self", "."},
      {"slash", "a/b"},
      {"leading slash", "/etc"},
      {"NUL", std::string("x\0y", 3)},
      {"empty", ""},
      {"not UTF-8", "caf\xE9"},
  };
  for (const Case& c : cases) {
    IndexReply reply;
    reply.Row("folderlist", FolderXml("ROOT1", "", "Documents"))
        .Row("folderlist", FolderXml("BAD", "ROOT1", c.bytes))
        .Row("folderlist", FolderXml("GOOD", "ROOT1", "fine"))
        .Row("s3synchronize", FileXml("ROOT1", c.bytes, "A"))
        .Row("s3synchronize", FileXml("ROOT1", "fine.txt", "A"));
    const IndexDocument doc = MustParse(reply.Xml());
    ASSERT_EQ(doc.folders.size(), 2u) << c.name;
    EXPECT_EQ(doc.folders[0].folderid, "ROOT1") << c.name;
    EXPECT_EQ(doc.folders[1].folderid, "GOOD") << c.name;
    ASSERT_EQ(doc.files.size(), 1u) << c.name;
    EXPECT_EQ(doc.files[0].filename, "fine.txt") << c.name;
    // Both the bad folder and the bad file are refused, and each is identified by its row number
    // and ids rather than by its name.
    ASSERT_EQ(doc.refused_rows.size(), 2u) << c.name;
    EXPECT_NE(doc.refused_rows[0].find("\"folderlist\" row 2 (folderid BAD, prefolderid ROOT1)"), std::string::npos)
        << doc.refused_rows[0];
    EXPECT_NE(doc.refused_rows[1].find("\"s3synchronize\" row 1 (id 501, folderid ROOT1)"), std::string::npos)
        << doc.refused_rows[1];
    // Empty, "." and ".." are skipped here because they could occur anywhere in the text; for the
    // other names the raw bytes must not appear in the refusal lines.
    if (!c.bytes.empty() && c.bytes != "." && c.bytes != "..") {
      for (const std::string& line : doc.refused_rows) EXPECT_EQ(line.find(c.bytes), std::string::npos) << line;
    }
  }
}

// A root, with an empty prefolderid, may have an empty name, but a name it does have must still be
// usable, so ".." is refused.
TEST(ParseIndexDocument, ARootMayComeWithoutAName) {
  IndexReply reply;
  reply.Row("folderlist", FolderXml("ROOT1", "", ""))
      .Row("folderlist", FolderXml("ROOT2", "", ".."));  // a name given must still be usable
  const IndexDocument doc = MustParse(reply.Xml());
  ASSERT_EQ(doc.folders.size(), 1u);
  EXPECT_EQ(doc.folders[0].folderid, "ROOT1");
  EXPECT_EQ(doc.folders[0].foldername, "");
  EXPECT_EQ(doc.refused_rows.size(), 1u);
}

TEST(ParseIndexDocument, DisplayTextsThatAreNotUtf8AreRepaired) {
  IndexReply reply;
  reply.Row("userpclist", {{"pcname", B64("caf\xE9")}, {"pcid", "3"}});
  const IndexDocument doc = MustParse(reply.Xml());
  ASSERT_EQ(doc.computers.size(), 1u);
  // Display texts are kept and repaired rather than refused: the invalid byte becomes the three
  // UTF-8 bytes of the Unicode replacement character, unlike folder and file names, which are left
  // out.
  EXPECT_EQ(doc.computers[0].pcname, "caf\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vh::index
