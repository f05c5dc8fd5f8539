/*
 * Keeps share invitations in the `outbox` table, builds their subject and public link, and renders
 * them as one HTML page. Inserts bind every field as a parameter, and the page HTML-escapes every
 * stored column, including the link in its href.
 */
#include "service/outbox.h"

#include <algorithm>

#include "base/html_text.h"
#include "protocol/endpoints.h"
#include "service/html_page.h"

namespace vh::service {
namespace {

// Accepts only letters, digits and ".-:[]", up to 255 characters. A Host with a slash, a quote or
// a space, and an empty or missing Host, falls back to the listening address.
bool IsHostText(std::string_view host) {
  return !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(".-:[]").find(c) != std::string_view::npos;
  });
}

}  // namespace

bool RecordInvitation(store::Database& db, const OutboxMessage& m) {
  return db.Execute(
      "INSERT INTO outbox (share_id, to_name, to_email, from_name, from_email, subject, share_url, message, sent_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {m.share_id, m.to_name, m.to_email, m.from_name, m.from_email, m.subject, m.share_url, m.message, m.sent_at});
}

std::string InvitationSubject(std::string_view sender, std::string_view folder_name) {
  return std::string(sender) + " shared the folder \"" + std::string(folder_name) + "\" with you";
}

std::string PublicFolderUrl(const httplib::Request& req, std::string_view token) {
  std::string host = req.get_header_value("Host");
  if (!IsHostText(host)) host = req.local_addr + ":" + std::to_string(req.local_port);
  return "https://" + host + protocol::kPublicFolderPrefix + std::string(token);
}

std::string OutboxPage(store::Database& db) {
  HtmlPage page("Outbox");
  page.Add("<h1>Outbox</h1>\n<p>Invitations the service has sent, newest first.</p>\n");
  // Ordered by message_id, largest first.
  auto rows = db.Query(
      "SELECT to_name, to_email, from_name, from_email, subject, share_url, message, sent_at FROM outbox"
      " ORDER BY message_id DESC");
  // An empty result is seen before the loop, so the note appears only when no row exists.
  if (rows.Eof()) page.Add("<p>No invitation has been sent.</p>\n");
  for (; !rows.Eof(); rows.Next()) {
    const auto text = [&rows](const char* column) { return base::HtmlEscape(rows.AsString(column)); };
    page.Add("<article class=\"message\">\n<dl>\n");
    page.Add("<dt>To</dt><dd class=\"to\">" + text("to_name") + " &lt;" + text("to_email") + "&gt;</dd>\n");
    page.Add("<dt>From</dt><dd class=\"from\">" + text("from_name") + " &lt;" + text("from_email") + "&gt;</dd>\n");
    page.Add("<dt>Subject</dt><dd class=\"subject\">" + text("subject") + "</dd>\n");
    page.Add("<dt>Sent</dt><dd class=\"sent\">" + text("sent_at") + "</dd>\n</dl>\n");
    page.Add("<p class=\"body\">" + text("message") + "</p>\n");
    page.Add("<p>Open the folder: <a class=\"link\" href=\"" + text("share_url") + "\">" + text("share_url") +
             "</a></p>\n</article>\n");
  }
  return page.Text();
}

}  // namespace vh::service
