#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "index/table_reader.h"

namespace vh::index {

// The account's index as the service sends it: one vector per table, rows in document order.
// Texts are UTF-8; Base64 columns arrive decoded.

struct FolderRow {  // "folderlist"
  std::string folderid;
  std::string prefolderid;  // empty for a backup folder's root
  std::string foldername;
  std::string act;
  std::string lastmodifiedtime;
  std::int64_t pcid = 0;
};

struct FileRow {  // "s3synchronize"
  std::int64_t id = 0;
  std::string s3fileid;
  std::string folderid;
  std::string act;
  std::string filename;
  std::int64_t version = 0;
  std::int64_t size = 0;
  std::int64_t pcid = 0;
  std::string lastmodifiedtime;
};

struct ComputerRow {  // "userpclist"
  std::string pcname;
  std::int64_t pcid = 0;
};

struct BackupFolderRow {  // "watcherfolderlist"
  std::string foldername;
  std::string folderid;
  std::string lastmodifiedtime;
  std::int64_t pcid = 0;
};

struct LocalBackupFolderRow {  // "localwatcherfolderlist"
  std::string folderpath;
  std::string folderid;
  std::int64_t pcid = 0;
};

struct GroupRow {  // "vhgroup"
  std::int64_t id = 0;
  std::int64_t userid = 0;
  std::string gname;
  std::string createtime;
};

struct ContactRow {  // "vhfriend"
  std::int64_t id = 0;
  std::int64_t userid = 0;
  std::int64_t groupid = 0;
  std::string fname;
  std::string email;
  std::string createtime;
  std::optional<std::string> activetime;  // none when the contact was never used
};

struct ShareRow {  // "sharefolder"
  std::int64_t id = 0;
  std::int64_t userid = 0;
  std::int64_t status = 0;
  std::string folderid;
  std::string username;
  std::string surname;
  std::string shareaddr;
  std::string remark;
  std::string createtime;
};

struct ShareMemberRow {  // "sharefolderfriend"
  std::int64_t id = 0;
  std::int64_t userid = 0;
  std::int64_t sharefolderid = 0;
  std::int64_t friendid = 0;
  std::string email;
  std::string createtime;
};

struct IndexDocument {
  std::vector<FolderRow> folders;
  std::vector<FileRow> files;
  std::vector<std::string> last_login_times;  // "lastlogintime"
  std::vector<ComputerRow> computers;
  std::vector<BackupFolderRow> backup_folders;
  std::vector<LocalBackupFolderRow> local_backup_folders;
  std::vector<GroupRow> groups;
  std::vector<ContactRow> contacts;
  std::vector<ShareRow> shares;
  std::vector<ShareMemberRow> share_members;
  // One line per row left out: a malformed number, or a name that could not be used as a
  // folder entry here (table and ids only: the name itself may be anything).
  std::vector<std::string> refused_rows;
};

// Reads the reply body. A byte-order mark selects the encoding; without one the bytes are UTF-8.
// Each table is the first element `table` whose attribute `name` matches, anywhere in the
// document. The whole reply is refused (nullopt, `error` says why) when it is not well-formed,
// lacks a table, or a row lacks a column: the service then sent some other layout, and storing
// part of it would leave the database describing no state the service ever had.
//
// A row with a number column that is not a decimal integer (empty, a word, a fraction, too
// large), and a folder or file row whose name would not be a safe entry of its folder ("/",
// NUL, ".", "..", not UTF-8, or empty except for a backup folder's root), is left out and listed
// in `refused_rows`, so one bad row does not stop the rest of the index.
std::optional<IndexDocument> ParseIndexDocument(std::string_view bytes, std::string& error);

// The "folderlist" and "s3synchronize" tables of a parsed document into `doc` (change reports
// carry just these of the index's tables). False with `error` as ParseIndexDocument.
bool ReadFolderAndFileTables(pugi::xml_node root, IndexDocument& doc, std::string& error);
// The "s3synchronize" table alone (a file's versions and the recycle bin list their entries as
// its rows), with the same rules.
bool ReadFileTable(pugi::xml_node root, IndexDocument& doc, std::string& error);

}  // namespace vh::index
