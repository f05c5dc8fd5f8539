#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/link_calls.h"

namespace vh::index {

// The file links as the service lists them. Texts are UTF-8; Base64 columns arrive decoded.
struct LinkRow {  // "linkinfo"; status is read and not kept
  std::int64_t id = 0;
  std::int64_t userid = 0;
  std::string linkname;
  std::string linkaddr;  // the address token
  std::string summary;
  std::string createtime;
};

struct LinkFileRow {  // "filesharelink"; id and status are read and not kept
  std::int64_t userid = 0;
  std::int64_t linkinfoid = 0;
  std::string folderid;
  std::string filename;
  std::int64_t downloadcount = 0;
  std::string createtime;
};

struct LinkTables {
  std::vector<LinkRow> links;
  std::vector<LinkFileRow> files;
  // One line per row left out: a malformed number, or a file name that cannot be an entry.
  std::vector<std::string> refused_rows;
};

// Which tables a reply must hold: getlinkinfo "linkinfo", getsharefile "filesharelink",
// checkifshare both.
enum class LinkReply { kLinks, kFiles, kBoth };

// Reads a reply. Nothing, with `error` saying why, when it is not well-formed XML, lacks a table
// it must hold, or a row lacks a column (a refusal "0" among them).
std::optional<LinkTables> ParseLinkTables(std::string_view bytes, LinkReply expected, std::string& error);

// One listing request and its reply read; nothing when either failed (logged under the
// routine's name, with every row left out).
std::optional<std::vector<LinkRow>> GetLinkInfo(const web::Caller& caller);
std::optional<std::vector<LinkFileRow>> GetShareFile(const web::Caller& caller, std::int64_t link_id);
std::optional<LinkTables> CheckIfShare(const web::Caller& caller, const web::CheckLinkRequest& request);

}  // namespace vh::index
