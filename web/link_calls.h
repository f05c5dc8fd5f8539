#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/document_calls.h"
#include "web/service_call.h"

namespace vh::web {

// The file links' requests: one attempt each, signed with the account (and the link or folder
// where noted); the windows decide on retries. Names, summaries and file names go as Base64 of
// their UTF-8 bytes. The listings are XML documents the caller parses (a refusal arrives as the
// text "0" and fails to parse).

// Read time-outs of the listings: 5 s, and 60 s for the check of a link.
inline constexpr std::chrono::milliseconds kLinkListTimeout{5000};
inline constexpr std::chrono::milliseconds kCheckLinkTimeout{60000};

// The folder id the link editor sends when it opens an existing link by its name.
inline constexpr const char* kNoFolderId = "nil";

// A new link's address token: 32 lower-case hexadecimal digits from the system's random source.
// (Made from the account name, the path and the time, as old clients did, anyone knowing those
// could work it out and download the files.)
std::string NewLinkToken();
// The link's public address: the service's base URL, "/file/", the token.
std::string PublicFileLink(std::string_view base_url, std::string_view token);

// getlinkinfo: the account's links, table "linkinfo".
DocumentReply XMLLinks(const Caller& caller, std::chrono::milliseconds read_timeout);
// getsharefile: the files of one link, table "filesharelink".
DocumentReply XMLLinkFiles(const Caller& caller, std::int64_t link_id, std::chrono::milliseconds read_timeout);

// checkifshare: the link the editor opens, tables "linkinfo" and "filesharelink". For a file:
// its name, the folder's id and a new token (the link holding the file, made when there is
// none). For an existing link: its name and kNoFolderId (the token is sent but not used).
struct CheckLinkRequest {
  std::string link_name;
  std::string token;
  std::string folder_id;
};
DocumentReply XMLCheckLink(const Caller& caller, const CheckLinkRequest& request,
                           std::chrono::milliseconds read_timeout);

// updatelinkinfo, signed with the account and the link: the new name and summary.
struct UpdateLinkRequest {
  std::int64_t link_id = 0;
  std::string name;
  std::string summary;
};
bool UpdateLinkInfo(const Caller& caller, const UpdateLinkRequest& request);

// A file of a link: addsharefile signs the account alone, delsharefile the account and folder.
struct LinkFileRequest {
  std::int64_t link_id = 0;
  std::string folder_id;
  std::string file_name;
};
bool AddShareFile(const Caller& caller, const LinkFileRequest& request);
bool DelShareFile(const Caller& caller, const LinkFileRequest& request);

// dellinkinfo, signed with the account and the link.
bool DelLinkInfo(const Caller& caller, std::int64_t link_id);

}  // namespace vh::web
