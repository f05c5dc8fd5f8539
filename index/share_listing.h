#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vh::index {

// A shared folder, or a folder inside one, as the shares window and the command line show it.
struct TShareFoldInfo {
  std::int64_t sharefolderid = 0;  // the share's id; 0 for a folder inside a share
  std::int64_t UserId = 0;         // the owner
  std::int64_t status = 0;
  std::string UserName;  // the owner's account name: it gives the key of the owner's files
  std::string sSurname;  // the owner's display name
  std::string shareaddr;  // the share's address token; empty for a folder inside a share
  std::string prefolderid;
  std::string Folderid;
  std::string remark;
  std::string foldername;
  std::string Createtime;
};

// A member of a share: the owner's contact (`friendid`; 0 for the owner's own row).
struct TShareFoldFriend {
  std::int64_t UserId = 0;
  std::int64_t sharefolderid = 0;
  std::int64_t friendid = 0;
  std::string email;
  std::string Createtime;
};

// A file of a shared folder, with what downloading it needs: the owner and its content.
struct TShareFileInfo {
  std::int64_t userid = 0;  // the owner
  std::string UserName;
  std::string sSurname;
  std::string s3fileid;
  std::string folderid;
  std::string act;
  std::string filename;
  std::int64_t version = 0;
  std::int64_t filesize = 0;
  std::int64_t pcid = 0;
  std::string lastmodifiedtime;
};

// The reply of getothersharefolder: the shares this account joined, in the service's order,
// and their members.
struct JoinedShares {
  std::vector<TShareFoldInfo> ShareFolderList;
  std::vector<TShareFoldFriend> ShareFolderFriendList;
  // One line per row left out: a malformed number, or a name that cannot be a folder entry here.
  std::vector<std::string> refused_rows;
};

// The reply of getshareitem: the folders and files directly inside the folder shown.
struct ShareItems {
  std::vector<TShareFoldInfo> folders;
  std::vector<TShareFileInfo> files;
  std::vector<std::string> refused_rows;
};

// Both read their reply like the index: nothing, with `error` saying why, when it is not
// well-formed XML, lacks one of its tables, or a row lacks a column (a refusal "0" among them).
// A row with a malformed number, and a folder or file whose name could not be an entry of a
// folder here ("/", NUL, ".", "..", empty, not UTF-8), is left out and listed in refused_rows:
// the names come from another account and become names on this disk.
std::optional<JoinedShares> ParseJoinedShares(std::string_view bytes, std::string& error);
// `shown` is the folder whose contents these are: each row takes its owner's id, account name
// and display name, and each file its folder id (the folder requested).
std::optional<ShareItems> ParseShareItems(std::string_view bytes, const TShareFoldInfo& shown, std::string& error);

}  // namespace vh::index
