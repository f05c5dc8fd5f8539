#include "index/share_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/index/index_reply.h"

namespace vh::index {
namespace {

using test::B64;
using test::ReplyRow;

// A reply holding just the named tables, with these rows.
std::string Reply(const std::vector<std::pair<std::string, std::vector<ReplyRow>>>& tables) {
  test::IndexReply filled;
  for (const char* table : {"folderlist", "s3synchronize", "lastlogintime", "userpclist", "watcherfolderlist",
                            "localwatcherfolderlist", "vhgroup", "vhfriend", "sharefolder", "sharefolderfriend"}) {
    bool wanted = false;
    for (const auto& [name, rows] : tables) wanted = wanted || name == table;
    if (!wanted) filled.Drop(table);
  }
  for (const auto& [name, rows] : tables)
    for (const ReplyRow& row : rows) filled.Row(name, row);
  return filled.Xml();
}

ReplyRow ShareXml(const std::string& id, const std::string& name, const std::string& status = "1") {
  return {{"id", id},           {"userid", "7"},          {"status", status},         {"folderid", "F" + id},
          {"username", B64("ann@example.com")}, {"surname", B64("Ann É")}, {"shareaddr", B64("abc" + id)},
          {"remark", B64("hi")}, {"foldername", B64(name)}, {"createtime", "2024-01-02 03:04:05"}};
}
ReplyRow MemberXml(const std::string& id, const std::string& email) {
  return {{"id", id}, {"userid", "7"}, {"sharefolderid", "1"}, {"friendid", id}, {"email", B64(email)},
          {"createtime", "2024-01-02 03:04:05"}};
}
ReplyRow SubfolderXml(const std::string& id, const std::string& name) {
  return {{"id", "3"}, {"userid", "7"}, {"folderid", id}, {"prefolderid", "F1"}, {"foldername", B64(name)},
          {"lastmodifiedtime", "2024-02-03 04:05:06"}};
}

std::string Describe(const std::optional<JoinedShares>& shares, const std::string& error) {
  if (!shares) return "error: " + error;
  std::string text;
  for (const TShareFoldInfo& s : shares->ShareFolderList)
    text += std::to_string(s.sharefolderid) + " " + s.foldername + " by " + s.UserName + "/" + s.sSurname + " at " +
            s.shareaddr + "; ";
  for (const TShareFoldFriend& f : shares->ShareFolderFriendList) text += std::to_string(f.friendid) + " " + f.email + "; ";
  return text + "refused " + std::to_string(shares->refused_rows.size());
}

TEST(ParseJoinedShares, ReadsBothTablesAndLeavesOutRowsThatCannotBeUsed) {
  ReplyRow no_foldername = ShareXml("5", "x");
  no_foldername.erase(no_foldername.begin() + 8);
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"shares and members in order",
       Reply({{"sharefolder", {ShareXml("1", "Docs"), ShareXml("2", "Fotos ü")}},
              {"sharefolderfriend", {MemberXml("0", "ann@example.com"), MemberXml("9", "bob@example.com")}}}),
       "1 Docs by ann@example.com/Ann É at abc1; 2 Fotos ü by ann@example.com/Ann É at abc2; "
       "0 ann@example.com; 9 bob@example.com; refused 0"},
      {"none", Reply({{"sharefolder", {}}, {"sharefolderfriend", {}}}), "refused 0"},
      {"a name that would leave its folder, a malformed number",
       Reply({{"sharefolder", {ShareXml("1", ".."), ShareXml("2", "a/b"), ShareXml("3", "ok", "x")}},
              {"sharefolderfriend", {}}}),
       "refused 3"},
      {"a missing table", Reply({{"sharefolder", {}}}), "error: no table \"sharefolderfriend\""},
      {"a missing column", Reply({{"sharefolder", {no_foldername}}, {"sharefolderfriend", {}}}),
       "error: table \"sharefolder\" row 1: no column \"foldername\""},
      {"a refusal", "0\r\n", "error: not well-formed XML: No document element found at offset 3"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto shares = ParseJoinedShares(c.bytes, error);
    EXPECT_EQ(Describe(shares, error), c.expected) << c.what;
  }
}

TEST(ParseShareItems, GivesEveryRowTheOwnerOfTheFolderShownAndItsFolder) {
  TShareFoldInfo shown;
  shown.UserId = 7;
  shown.UserName = "ann@example.com";
  shown.sSurname = "Ann";
  shown.Folderid = "F1";
  std::string error;
  const auto items = ParseShareItems(
      Reply({{"folderlist", {SubfolderXml("S1", "inner"), SubfolderXml("S2", "..")}},
             {"s3synchronize", {test::FileXml("F1", "a.txt", "A"), test::FileXml("F1", "a/b", "A")}}}),
      shown, error);
  ASSERT_TRUE(items) << error;
  ASSERT_EQ(items->folders.size(), 1u);
  EXPECT_EQ(items->folders[0].Folderid, "S1");
  EXPECT_EQ(items->folders[0].prefolderid, "F1");
  EXPECT_EQ(items->folders[0].foldername, "inner");
  EXPECT_EQ(items->folders[0].UserName, "ann@example.com");
  EXPECT_EQ(items->folders[0].Createtime, "2024-02-03 04:05:06");
  ASSERT_EQ(items->files.size(), 1u);
  const TShareFileInfo& f = items->files[0];
  EXPECT_EQ(f.filename, "a.txt");
  EXPECT_EQ(f.userid, 7);
  EXPECT_EQ(f.UserName, "ann@example.com");
  EXPECT_EQ(f.sSurname, "Ann");
  EXPECT_EQ(f.folderid, "F1");
  EXPECT_EQ(f.s3fileid, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(f.version, 2);
  EXPECT_EQ(f.filesize, 1234);
  EXPECT_EQ(items->refused_rows.size(), 2u);

  EXPECT_FALSE(ParseShareItems(Reply({{"folderlist", {}}}), shown, error));
  EXPECT_EQ(error, "no table \"s3synchronize\"");
}

}  // namespace
}  // namespace vh::index
