/*
 * Registers two routes under the public file prefix: a page listing a link's files, and a download
 * of one of them. Both look the link up by token and take only links not removed. Files are joined
 * to the owner's current files, leaving out those marked 'D', so the list shows only what a
 * download can serve. Every lookup failure gives the same 404 page, and a database exception
 * becomes an empty 503 through Guarded.
 */
#include <optional>
#include <string>

#include "base/html_text.h"
#include "base/text_helpers.h"
#include "service/endpoints.h"
#include "service/html_page.h"
#include "service/plain_download.h"
#include "service/signed_form.h"
#include "protocol/endpoints.h"

namespace vh::service {
namespace {

// A token as the stand-in accepts it; anything else under "/file/" is no page.
const std::string kTokenPattern = "([0-9a-f]{32}|[0-9a-f]{16})";

// An unknown token, a removed link and a missing object all get this same page, so the answers do
// not tell them apart.
void NotFound(httplib::Response& res) {
  res.status = 404;
  res.set_header("Content-Security-Policy", kPagePolicy);
  HtmlPage page("Not found");
  page.Add("<h1>Not found</h1>\n<p>This link does not exist, or it was removed.</p>\n");
  res.set_content(page.Text(), kHtmlType);
}

struct LiveLink {
  std::int64_t id = 0;
  std::string name, summary;
};

std::optional<LiveLink> FindLiveLink(store::Database& db, const std::string& token) {
  // A removed link answers 404 even though its token row is still there.
  auto rows = db.Query("SELECT link_id, link_name, summary FROM links WHERE token = ? AND removed = 0", {token});
  if (rows.Eof()) return std::nullopt;
  return LiveLink{rows.AsInt("link_id"), rows.AsString("link_name"), rows.AsString("summary")};
}

// The link's files that its owner's folders still hold, each with a download address.
std::string FileList(store::Database& db, const std::string& token, std::int64_t link) {
  std::string items;
  // The inner join on `files` drops link entries whose file was deleted or no longer has that
  // name; Download applies the same conditions.
  for (auto rows = db.Query("SELECT f.link_file_id AS id, f.file_name AS name, fl.size AS size"
                            " FROM link_files f JOIN links l ON l.link_id = f.link_id"
                            " JOIN files fl ON fl.account_id = l.account_id AND fl.folder_id = f.folder_id"
                            " AND fl.file_name = f.file_name AND fl.act <> 'D'"
                            " WHERE f.link_id = ? ORDER BY f.link_file_id",
                            {link});
       !rows.Eof(); rows.Next()) {
    // The token and the id come from hex and digit route patterns and are not escaped; the name
    // and the size text are.
    items += "<li><a href=\"" + std::string(protocol::kPublicFilePrefix) + token + "/" + rows.AsString("id") +
             "\" download>" + base::HtmlEscape(rows.AsString("name")) + "</a> <span class=\"size\">(" +
             base::HtmlEscape(base::FormatSizeText(rows.AsInt("size"))) + ")</span></li>\n";
  }
  if (items.empty()) return "<p>No file is shared at this link now.</p>";
  return "<ul>\n" + items + "</ul>";
}

void Page(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  // matches[1] is the token, which the route admits only as 16 or 32 lower-case hex digits.
  const std::string token = req.matches[1];
  const std::optional<LiveLink> link = FindLiveLink(context.db, token);
  if (!link) return NotFound(res);
  HtmlPage page(link->name + " - Vanehold");
  page.Add("<h1>" + base::HtmlEscape(link->name) + "</h1>\n");
  if (!link->summary.empty()) page.Add("<p>" + base::HtmlEscape(link->summary) + "</p>\n");
  page.Add(FileList(context.db, token, link->id));
  page.Add("\n<p class=\"size\">Shared with Vanehold.</p>\n");
  res.set_header("Content-Security-Policy", kPagePolicy);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-store");
  res.set_content(page.Text(), kHtmlType);
}

// One file of a live link, decrypted; each download started counts.
void Download(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  const std::string token = req.matches[1];
  // The route allows at most 18 digits, which always fit std::int64_t (19 digits at most); a value
  // ParseCount rejects gets 404.
  const std::optional<std::int64_t> file_id = ParseCount(req.matches[2].str());
  if (!file_id) return NotFound(res);
  auto rows = context.db.Query(
      "SELECT l.account_id AS owner, a.username AS owner_name, fl.content_id AS content, f.file_name AS name"
      " FROM links l JOIN link_files f ON f.link_id = l.link_id"
      " JOIN accounts a ON a.account_id = l.account_id"
      " JOIN files fl ON fl.account_id = l.account_id AND fl.folder_id = f.folder_id"
      " AND fl.file_name = f.file_name AND fl.act <> 'D'"
      " WHERE l.token = ? AND l.removed = 0 AND f.link_file_id = ?",
      {token, *file_id});
  if (rows.Eof()) return NotFound(res);
  const PlainFile file{rows.AsInt("owner"), rows.AsString("owner_name"), rows.AsString("content"),
                       rows.AsString("name")};
  // SendPlainFile sets nothing when it returns false, so the 404 page can still be written.
  if (!SendPlainFile(context, res, file)) return NotFound(res);
  // A HEAD request, which cpp-httplib routes to Get handlers, is not counted. Counting happens
  // before the body streams, so it counts started downloads, not finished ones.
  if (req.method != "GET") return;
  try {
    context.db.Execute("UPDATE link_files SET download_count = download_count + 1 WHERE link_file_id = ?", {*file_id});
  } catch (const std::exception&) {  // the database stayed busy: the file goes out uncounted
  }
}

// Reads of the database may fail (busy): the page is then not there for now.
template <typename Handler>
auto Guarded(ServiceContext& context, Handler handler) {
  // The lambda keeps `context` by reference, so the context must outlive the server.
  return [&context, handler](const httplib::Request& req, httplib::Response& res) {
    try {
      handler(context, req, res);
    } catch (const std::exception&) {
      res.status = 503;
      res.set_content("", "text/plain");
    }
  };
}

}  // namespace

void AddPublicFilePages(httplib::Server& server, ServiceContext& context) {
  const std::string prefix = protocol::kPublicFilePrefix;
  // cpp-httplib matches the whole path against the pattern, so a trailing slash or any other text
  // after the token is not this route.
  server.Get(prefix + kTokenPattern, Guarded(context, Page));
  server.Get(prefix + kTokenPattern + "/([0-9]{1,18})", Guarded(context, Download));
}

}  // namespace vh::service
