// The pages of the service's site that need no sign-in: a shared folder's public page, its files
// decrypted for download, and the outbox of invitations.
#include <optional>
#include <string>

#include "base/error_log.h"
#include "base/html_text.h"
#include "base/text_helpers.h"
#include "protocol/endpoints.h"
#include "service/endpoints.h"
#include "service/folder_tree.h"
#include "service/html_page.h"
#include "service/outbox.h"
#include "service/plain_download.h"
#include "service/shares.h"

namespace vh::service {
namespace {

// A share's address (16 or 32 lower-case hex digits), then optionally a folder of it.
constexpr const char* kFolderPagePattern = R"(/folder/([0-9a-f]{32}|[0-9a-f]{16})(?:/([0-9A-F]{32}))?/?)";
// The file is named by its row id in at most 18 digits, so the std::stoll in FileDownload always
// fits an int64: the largest, 999999999999999999, is below 2^63.
constexpr const char* kFileDownloadPattern = R"(/folder/([0-9a-f]{32}|[0-9a-f]{16})/file/([0-9]{1,18}))";

// Every refusal on these pages uses this one fixed 404 page, so an unknown share, a folder outside
// it and a missing or unsendable file all look the same.
void NotFound(httplib::Response& res) {
  HtmlPage page("Not found");
  page.Add("<h1>Not found</h1>\n<p>There is no shared folder at this address.</p>\n");
  res.status = 404;
  res.set_content(page.Text(), kHtmlType);
}

// The server's logger writes the other answers (LogUnansweredRequest).
void LogAnswered(const httplib::Request& req, int status) {
  // Each route calls this after its handler, so it sees the status the handler set.
  if (status == 200) base::WriteInfoLog("Request", req.method + " " + LoggedPath(req.path) + " status=200");
}

// Looks the folder up in the share owner's account only. An unknown id gives an empty name, which
// then becomes the page title.
std::string FolderName(store::Database& db, const Share& share, const std::string& folder_id) {
  const std::optional<FolderNode> folder = FindAccountFolder(db, share.owner, folder_id);
  return folder ? folder->name : std::string();
}

// The share's public address, with `rest` appended: "/" and a folder id for a subfolder, or
// "/file/" and a file id for a download.
std::string ShareLink(const Share& share, const std::string& rest = {}) {
  return protocol::kPublicFolderPrefix + share.token + rest;
}

void FolderPage(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  store::Database& db = context.db;
  const std::optional<Share> share = FindShareByToken(db, req.matches[1].str());
  // Without the optional folder segment, the page shows the share's own folder. With no share, the
  // id stays empty and the next check answers 404.
  const std::string folder_id = req.matches[2].matched ? req.matches[2].str() : share ? share->folder_id : "";
  // IsInShare keeps a folder id in the address from reaching folders of the owner that lie outside
  // the shared one.
  if (!share || !IsInShare(db, *share, folder_id)) return NotFound(res);
  const auto owner = FindAccountById(db, share->owner);
  const std::string top = FolderName(db, *share, share->folder_id);
  const std::string name = FolderName(db, *share, folder_id);
  HtmlPage page(name);
  // The sharer is named by the share's display name, or by the owner's username when that is empty
  // and the owner is found. If both are missing, the name is left empty.
  page.Add("<h1>" + base::HtmlEscape(name) + "</h1>\n<p>Shared by " +
           base::HtmlEscape(share->display_name.empty() && owner ? owner->username : share->display_name) + ".");
  // Only a subfolder's page links back to the share's top folder.
  if (folder_id != share->folder_id)
    page.Add(" In <a href=\"" + base::HtmlEscape(ShareLink(*share)) + "\">" + base::HtmlEscape(top) + "</a>.");
  page.Add("</p>\n<table>\n<thead><tr><th>Name</th><th>Changed</th><th>Size</th></tr></thead>\n<tbody>\n");
  // Folders and files are counted together, so the empty-folder note appears only when both lists
  // have no rows.
  int entries = 0;
  // Rows marked 'D' are deleted and are left out. Subfolders are listed before files, and each
  // list is sorted by name. Every name, date and link is HTML-escaped.
  auto folders = db.Query("SELECT folder_id, folder_name, modified_at FROM subfolders"
                          " WHERE parent_id = ? AND account_id = ? AND act <> 'D' ORDER BY folder_name",
                          {folder_id, share->owner});
  for (; !folders.Eof(); folders.Next(), ++entries)
    page.Add("<tr class=\"folder\"><td><a href=\"" +
             base::HtmlEscape(ShareLink(*share, "/" + folders.AsString("folder_id"))) + "\">" +
             base::HtmlEscape(folders.AsString("folder_name")) + "/</a></td><td>" +
             base::HtmlEscape(folders.AsString("modified_at")) + "</td><td class=\"size\"></td></tr>\n");
  auto files = db.Query("SELECT file_id, file_name, size, modified_at FROM files"
                        " WHERE folder_id = ? AND account_id = ? AND act <> 'D' ORDER BY file_name",
                        {folder_id, share->owner});
  // Each file links to the download route of the same share, and its byte size is shown through
  // FormatSizeText.
  for (; !files.Eof(); files.Next(), ++entries)
    page.Add("<tr class=\"file\"><td><a href=\"" +
             base::HtmlEscape(ShareLink(*share, "/file/" + files.AsString("file_id"))) + "\">" +
             base::HtmlEscape(files.AsString("file_name")) + "</a></td><td>" +
             base::HtmlEscape(files.AsString("modified_at")) + "</td><td class=\"size\">" +
             base::HtmlEscape(base::FormatSizeText(files.AsInt("size"))) + "</td></tr>\n");
  page.Add("</tbody>\n</table>\n");
  if (entries == 0) page.Add("<p>This folder is empty.</p>\n");
  res.status = 200;
  res.set_content(page.Text(), kHtmlType);
}

// The file's current content, decrypted with its owner's file key as it is read from the store:
// neither the object nor the content is ever held whole.
void FileDownload(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  store::Database& db = context.db;
  const std::optional<Share> share = FindShareByToken(db, req.matches[1].str());
  // An unknown token answers 404 before the file id is converted or looked up.
  if (!share) return NotFound(res);
  // The file row must belong to the share's owner and must not be deleted.
  auto file = db.Query("SELECT folder_id, file_name, content_id FROM files"
                       " WHERE file_id = ? AND account_id = ? AND act <> 'D'",
                       {std::stoll(req.matches[2].str()), share->owner});
  // A file in a folder outside the share gets the same 404 as a missing one.
  if (file.Eof() || !IsInShare(db, *share, file.AsString("folder_id"))) return NotFound(res);
  const std::optional<Account> owner = FindAccountById(db, share->owner);
  // A missing owner and a failed SendPlainFile both end in the 404 page.
  if (!owner || !SendPlainFile(context, res, {share->owner, owner->username, file.AsString("content_id"),
                                              file.AsString("file_name")}))
    return NotFound(res);
  // The status is set only after SendPlainFile has succeeded.
  res.status = 200;
}

}  // namespace

// Registers the three public GET routes. The handlers hold `context` by reference, so it must
// outlive the server.
void AddPublicPages(httplib::Server& server, ServiceContext& context) {
  // The outbox page is always answered with 200.
  server.Get("/outbox", [&context](const httplib::Request& req, httplib::Response& res) {
    res.status = 200;
    res.set_content(OutboxPage(context.db), kHtmlType);
    LogAnswered(req, res.status);
  });
  server.Get(kFolderPagePattern, [&context](const httplib::Request& req, httplib::Response& res) {
    FolderPage(context, req, res);
    LogAnswered(req, res.status);
  });
  server.Get(kFileDownloadPattern, [&context](const httplib::Request& req, httplib::Response& res) {
    FileDownload(context, req, res);
    LogAnswered(req, res.status);
  });
}

}  // namespace vh::service
