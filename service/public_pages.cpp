// The pages of the service's site that need no sign-in: a shared folder's public page, its files
// decrypted for download, and the outbox of invitations.
#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "base/cipher.h"
#include "base/digest.h"
#include "base/error_log.h"
#include "base/object_decryptor.h"
#include "base/percent_encoding.h"
#include "base/html_text.h"
#include "base/text_helpers.h"
#include "protocol/endpoints.h"
#include "service/endpoints.h"
#include "service/folder_tree.h"
#include "service/html_page.h"
#include "service/outbox.h"
#include "service/s3_access.h"
#include "service/s3_objects.h"
#include "service/shares.h"

namespace vh::service {
namespace {

// Bytes read from an object file per step of a download.
constexpr std::size_t kReadChunkBytes = 64 * 1024;

// A share's address (16 or 32 lower-case hex digits), then optionally a folder of it.
constexpr const char* kFolderPagePattern = R"(/folder/([0-9a-f]{32}|[0-9a-f]{16})(?:/([0-9A-F]{32}))?/?)";
constexpr const char* kFileDownloadPattern = R"(/folder/([0-9a-f]{32}|[0-9a-f]{16})/file/([0-9]{1,18}))";

void NotFound(httplib::Response& res) {
  HtmlPage page("Not found");
  page.Add("<h1>Not found</h1>\n<p>There is no shared folder at this address.</p>\n");
  res.status = 404;
  res.set_content(page.Text(), kHtmlType);
}

// The server's logger writes the other answers (LogUnansweredRequest).
void LogAnswered(const httplib::Request& req, int status) {
  if (status == 200) base::WriteInfoLog("Request", req.method + " " + LoggedPath(req.path) + " status=200");
}

// The type a browser needs to show or save the file, by its extension.
std::string ContentTypeOf(const std::string& name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"txt", "text/plain; charset=utf-8"}, {"htm", "text/html"},  {"html", "text/html"},
      {"css", "text/css"},                  {"csv", "text/csv"},   {"xml", "application/xml"},
      {"json", "application/json"},         {"pdf", "application/pdf"}, {"zip", "application/zip"},
      {"gz", "application/gzip"},           {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
      {"png", "image/png"},                 {"gif", "image/gif"},  {"svg", "image/svg+xml"},
      {"webp", "image/webp"},               {"mp3", "audio/mpeg"}, {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},                 {"mp4", "video/mp4"},  {"webm", "video/webm"},
      {"doc", "application/msword"},        {"xls", "application/vnd.ms-excel"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
  };
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [known, type] : kTypes)
      if (ext == known) return type;
  }
  return "application/octet-stream";
}

// "attachment" with the name twice: plain ASCII for old browsers (other bytes, quotes and
// backslashes as "_"), and UTF-8 percent-encoded for the rest (RFC 6266).
std::string DispositionOf(const std::string& name) {
  std::string ascii;
  for (unsigned char c : name) ascii += c >= 0x20 && c < 0x7F && c != '"' && c != '\\' ? static_cast<char>(c) : '_';
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + base::PercentEncodeUnreserved(name, false);
}

std::string FolderName(store::Database& db, const Share& share, const std::string& folder_id) {
  const std::optional<FolderNode> folder = FindAccountFolder(db, share.owner, folder_id);
  return folder ? folder->name : std::string();
}

std::string ShareLink(const Share& share, const std::string& rest = {}) {
  return protocol::kPublicFolderPrefix + share.token + rest;
}

void FolderPage(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  store::Database& db = context.db;
  const std::optional<Share> share = FindShareByToken(db, req.matches[1].str());
  const std::string folder_id = req.matches[2].matched ? req.matches[2].str() : share ? share->folder_id : "";
  if (!share || !IsInShare(db, *share, folder_id)) return NotFound(res);
  const auto owner = FindAccountById(db, share->owner);
  const std::string top = FolderName(db, *share, share->folder_id);
  const std::string name = FolderName(db, *share, folder_id);
  HtmlPage page(name);
  page.Add("<h1>" + base::HtmlEscape(name) + "</h1>\n<p>Shared by " +
           base::HtmlEscape(share->display_name.empty() && owner ? owner->username : share->display_name) + ".");
  if (folder_id != share->folder_id)
    page.Add(" In <a href=\"" + base::HtmlEscape(ShareLink(*share)) + "\">" + base::HtmlEscape(top) + "</a>.");
  page.Add("</p>\n<table>\n<thead><tr><th>Name</th><th>Changed</th><th>Size</th></tr></thead>\n<tbody>\n");
  int entries = 0;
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
  if (!share) return NotFound(res);
  auto file = db.Query("SELECT folder_id, file_name, content_id FROM files"
                       " WHERE file_id = ? AND account_id = ? AND act <> 'D'",
                       {std::stoll(req.matches[2].str()), share->owner});
  if (file.Eof() || !IsInShare(db, *share, file.AsString("folder_id"))) return NotFound(res);
  const std::optional<Account> owner = FindAccountById(db, share->owner);
  std::shared_ptr<OpenedObject> object;
  if (owner && context.objects)
    object = context.objects->OpenObject(kSharedBucket, SharedKeyPrefix(share->owner) + file.AsString("content_id"));
  if (!object) return NotFound(res);
  const std::string name = file.AsString("file_name");
  res.status = 200;
  res.set_header("Content-Disposition", DispositionOf(name));
  res.set_chunked_content_provider(
      ContentTypeOf(name), [object, key = base::FileKeyOf(owner->username)](std::size_t, httplib::DataSink& sink) {
        base::ObjectDecryptor decryptor(key, base::KeyType::Aes256, [&sink](std::string_view plain) {
          return sink.write(plain.data(), plain.size());
        });
        std::string buffer(kReadChunkBytes, '\0');
        for (std::int64_t offset = 0;;) {
          const long got = object->Read(offset, buffer.data(), buffer.size());
          if (got < 0) return false;
          if (got == 0) break;
          if (!decryptor.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return false;
          offset += got;
        }
        // An object that is not a whole encrypted content is cut off, never passed off as whole.
        if (!decryptor.Complete()) {
          base::WriteErrorLog("Request", "a shared file's object is not a whole content");
          return false;
        }
        sink.done();
        return true;
      });
}

}  // namespace

void AddPublicPages(httplib::Server& server, ServiceContext& context) {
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
