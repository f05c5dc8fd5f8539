/*
 * Serves the client's share-link requests: listing links and their files, finding or creating a
 * link, renaming it, adding and removing files, and deleting it. Each handler first ties the link
 * id or folder it is given to the signed account (through LinkOf, FindAccountFolder or the folder
 * rule). It then writes inside the transaction the endpoint rules open, and calls Commit only
 * after every write succeeded. Replies are either a plain accept or an IndexDocument whose tables
 * AddLinkTable and AddLinkFileTable describe. Deleted links keep their row with removed set.
 */
#include <memory>
#include <optional>
#include <string>

#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/files.h"
#include "service/signed_endpoint.h"
#include "service/time_text.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;
using Folder = SignedEndpointRules::Folder;

// Link names are kept up to this many bytes of UTF-8, summaries up to this many.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxSummaryBytes = 4096;
// The folder id the link editor sends when it opens an existing link by its name.
constexpr std::string_view kNoFolder = "nil";

// Most of these requests sign the account alone: every link, folder and file they name is
// checked against the signer here, so a changed field can never reach another account's links.

std::optional<std::string> DecodeText(std::string_view base64, std::size_t max_bytes, bool may_be_empty) {
  // Refused when the field does not decode, is longer than max_bytes in bytes (a 300-byte name
  // against 255 fails), or is empty where that is not allowed.
  auto text = DecodeTextField(base64);
  if (!text || text->size() > max_bytes || (!may_be_empty && text->empty())) return std::nullopt;
  return text;
}

// The id when `text` names a live link of the account.
std::optional<std::int64_t> LinkOf(store::Database& db, std::int64_t account, std::string_view text) {
  // Nothing for text that does not parse, for another account's link and for a removed one, so
  // every caller can refuse on an empty result alone.
  const std::optional<std::int64_t> id = ParseCount(text);
  if (!id || db.Query("SELECT 1 FROM links WHERE link_id = ? AND account_id = ? AND removed = 0", {*id, account}).Eof())
    return std::nullopt;
  return id;
}

void AddLinkTable(IndexDocument& document, std::int64_t account, std::optional<std::int64_t> only) {
  // With ?2 bound to null, every live link of the account is listed; with an id, just that one.
  // Status is a constant 1 because removed links are filtered out.
  document.Table("linkinfo",
                 "SELECT link_id AS id, account_id AS userid, link_name AS linkname, token AS linkaddr, summary,"
                 " 1 AS status, created_at AS createtime FROM links"
                 " WHERE account_id = ?1 AND removed = 0 AND (?2 IS NULL OR link_id = ?2) ORDER BY link_id",
                 {account, only ? store::Value(*only) : store::Value(nullptr)},
                 {"id", "userid", "linkname", "linkaddr", "summary", "status", "createtime"},
                 {"linkname", "summary"});
}

void AddLinkFileTable(IndexDocument& document, std::int64_t account, std::int64_t link) {
  // The user id comes from the bound account, not from a column; callers must already have checked
  // through LinkOf that the link belongs to that account.
  document.Table("filesharelink",
                 "SELECT link_file_id AS id, ?1 AS userid, link_id AS linkinfoid, folder_id AS folderid,"
                 " file_name AS filename, download_count AS downloadcount, 1 AS status, created_at AS createtime"
                 " FROM link_files WHERE link_id = ?2 ORDER BY link_file_id",
                 {account, link},
                 {"id", "userid", "linkinfoid", "folderid", "filename", "downloadcount", "status", "createtime"},
                 {"filename"});
}

// The document only describes its tables; its queries run when Write is called on it, not here.
EndpointReply DocumentOf(std::int64_t account, IndexDocument document) {
  return {{protocol::status::kAccepted}, account, "", std::make_shared<const IndexDocument>(std::move(document))};
}

EndpointReply Links(SignedCall& call) {
  IndexDocument document(call.db());
  AddLinkTable(document, call.account, std::nullopt);
  return DocumentOf(call.account, std::move(document));
}

EndpointReply LinkFiles(SignedCall& call) {
  const auto link = LinkOf(call.db(), call.account, call[field::kLinkId]);
  if (!link) return Refuse("link of another account", call.account);
  IndexDocument document(call.db());
  AddLinkFileTable(document, call.account, *link);
  return DocumentOf(call.account, std::move(document));
}

// The newest live link of the account that holds the file.
std::optional<std::int64_t> LinkHoldingFile(store::Database& db, std::int64_t account, const std::string& folder,
                                            const std::string& name) {
  // Ordering by link_id descending with LIMIT 1 picks the newest link when several hold the same
  // file.
  auto rows = db.Query("SELECT l.link_id AS id FROM links l JOIN link_files f ON f.link_id = l.link_id"
                       " WHERE l.account_id = ? AND l.removed = 0 AND f.folder_id = ? AND f.file_name = ?"
                       " ORDER BY l.link_id DESC LIMIT 1",
                       {account, folder, name});
  if (rows.Eof()) return std::nullopt;
  return rows.AsInt("id");
}

bool IsLiveFile(store::Database& db, const std::string& folder, const std::string& name) {
  const std::optional<FileRow> file = FindFile(db, folder, name);
  // A missing row and a row marked 'D' (in the recycle bin) both count as no file.
  return file && file->act != "D";
}

// The link of one file, made when the account has none holding it yet: with the name and the
// token the client proposes, and the file on it. Answers the link and its files.
std::optional<std::int64_t> LinkForFile(SignedCall& call, const std::string& token, std::string& note) {
  // The folder comes from FindAccountFolder, which yields nothing for another account's folder,
  // because this endpoint has no folder rule and signs only the account.
  const auto folder = FindAccountFolder(call.db(), call.account, call[field::kFolderId]);
  const auto name = DecodeEntryName(call[field::kLinkName]);
  if (!folder || !name) {
    note = !folder ? "folder of another account" : "bad linkname";
    return std::nullopt;
  }
  if (!IsLiveFile(call.db(), folder->id, *name)) {
    note = "no such file";
    return std::nullopt;
  }
  // An existing link is answered as it is; the proposed name and token are then left unused.
  if (const auto held = LinkHoldingFile(call.db(), call.account, folder->id, *name)) return held;
  // The token is checked against every row, removed links and other accounts' links included, so
  // an address is never handed out twice.
  if (!call.db().Query("SELECT 1 FROM links WHERE token = ?", {token}).Eof()) {
    note = "link address taken";
    return std::nullopt;
  }
  const std::string now = ServiceTimeNow();
  const store::ResultTable made = call.db().Query(
      "INSERT INTO links(account_id, link_name, token, created_at) VALUES(?, ?, ?, ?) RETURNING link_id AS id",
      {call.account, *name, token, now});
  // If the link_files insert fails, the nullopt makes CheckLink refuse without reaching Commit.
  if (made.Eof() || !call.db().Execute("INSERT INTO link_files(link_id, folder_id, file_name, created_at)"
                                       " VALUES(?, ?, ?, ?)",
                                       {made.AsInt("id"), folder->id, *name, now})) {
    note = "link not stored";
    return std::nullopt;
  }
  return made.AsInt("id");
}

// The editor asks for the link it opens: by its name (the newest of that name), or for a file.
EndpointReply CheckLink(SignedCall& call) {
  const std::string& token = call[field::kLinkAddress];
  if (!IsLinkToken(token)) return Refuse("bad linkaddr", call.account);
  std::string note;
  std::optional<std::int64_t> link;
  // With the folder field "nil", the link is looked up by name. A name that fails to decode still
  // runs the query with an empty name, but then `name` is empty and no link is taken.
  if (call[field::kFolderId] == kNoFolder) {
    const auto name = DecodeText(call[field::kLinkName], kMaxNameBytes, false);
    auto rows = call.db().Query("SELECT link_id AS id FROM links WHERE account_id = ? AND removed = 0"
                                " AND link_name = ? ORDER BY link_id DESC LIMIT 1",
                                {call.account, name.value_or("")});
    if (name && !rows.Eof()) link = rows.AsInt("id");
    note = "no such link";
  } else {
    link = LinkForFile(call, token, note);
  }
  if (!link) return Refuse(note, call.account);
  // Commit comes before the document is built, so a link that LinkForFile just made is stored
  // before the reply's queries read it.
  call.Commit();
  IndexDocument document(call.db());
  // Both tables are limited to this link: its own row and the files on it.
  AddLinkTable(document, call.account, *link);
  AddLinkFileTable(document, call.account, *link);
  return DocumentOf(call.account, std::move(document));
}

EndpointReply UpdateLink(SignedCall& call) {
  const auto link = LinkOf(call.db(), call.account, call[field::kLinkId]);
  if (!link) return Refuse("link of another account", call.account);
  const auto name = DecodeText(call[field::kLinkName], kMaxNameBytes, false);
  const auto summary = DecodeText(call[field::kSummary], kMaxSummaryBytes, true);
  if (!name || !summary) return Refuse(!name ? "bad linkname" : "bad summary", call.account);
  // The update names only the link id, which LinkOf has already tied to the account.
  if (!call.db().Execute("UPDATE links SET link_name = ?, summary = ? WHERE link_id = ?", {*name, *summary, *link}))
    return Refuse("link not stored", call.account);
  call.Commit();
  return Accept(call.account);
}

// Adding a file the link holds already changes nothing and is accepted.
EndpointReply AddLinkFile(SignedCall& call) {
  const auto link = LinkOf(call.db(), call.account, call[field::kLinkId]);
  if (!link) return Refuse("link of another account", call.account);
  const auto name = DecodeEntryName(call[field::kFileName]);
  if (!name) return Refuse("bad filename", call.account);
  // call.folder is the account's folder by the endpoint's folder rule; only a live file in it can
  // be added.
  if (!IsLiveFile(call.db(), call.folder->id, *name)) return Refuse("no such file", call.account);
  // Execute succeeds even when OR IGNORE skips the row, which is how a repeated add is accepted.
  if (!call.db().Execute("INSERT OR IGNORE INTO link_files(link_id, folder_id, file_name, created_at) VALUES(?, ?, ?, ?)",
                         {*link, call.folder->id, *name, ServiceTimeNow()}))
    return Refuse("file not stored", call.account);
  call.Commit();
  return Accept(call.account);
}

EndpointReply RemoveLinkFile(SignedCall& call) {
  const auto link = LinkOf(call.db(), call.account, call[field::kLinkId]);
  if (!link) return Refuse("link of another account", call.account);
  const auto name = DecodeEntryName(call[field::kFileName]);
  if (!name) return Refuse("bad filename", call.account);
  // RETURNING tells whether a row was deleted, so removing a file that is not on the link is
  // refused, unlike a repeated add.
  const store::ResultTable removed =
      call.db().Query("DELETE FROM link_files WHERE link_id = ? AND folder_id = ? AND file_name = ? RETURNING link_id",
                      {*link, call.folder->id, *name});
  if (removed.Eof()) return Refuse("no such file on the link", call.account);
  call.Commit();
  return Accept(call.account);
}

// The link goes with its files; its row stays, so that its address is never given out again.
EndpointReply DeleteLink(SignedCall& call) {
  const auto link = LinkOf(call.db(), call.account, call[field::kLinkId]);
  if (!link) return Refuse("link of another account", call.account);
  // Files go first, then the flag; if either statement fails, the handler refuses without Commit.
  if (!call.db().Execute("DELETE FROM link_files WHERE link_id = ?", {*link}) ||
      !call.db().Execute("UPDATE links SET removed = 1 WHERE link_id = ?", {*link}))
    return Refuse("link not deleted", call.account);
  call.Commit();
  return Accept(call.account);
}

}  // namespace

void AddLinkEndpoints(httplib::Server& server, ServiceContext& context) {
  // Every route here requires the user id and signs it; only some routes sign more, so the
  // handlers' ownership checks cover the rest.
  const std::vector<std::string_view> link_file{field::kUserId, field::kLinkId, field::kFolderId, field::kFileName};
  // Links and LinkFiles only read, so they open no transaction.
  AddSignedEndpoint(server, context, protocol::kLinksPath,
                    {.required = {field::kUserId}, .signed_fields = {field::kUserId}}, Links);
  AddSignedEndpoint(server, context, protocol::kLinkFilesPath,
                    {.required = {field::kUserId, field::kLinkId}, .signed_fields = {field::kUserId}}, LinkFiles);
  // No folder rule here: the folder field may be "nil", and LinkForFile checks the folder itself.
  AddSignedEndpoint(server, context, protocol::kCheckLinkPath,
                    {.required = {field::kUserId, field::kLinkName, field::kLinkAddress, field::kFolderId},
                     .signed_fields = {field::kUserId},
                     .transaction = true},
                    CheckLink);
  AddSignedEndpoint(server, context, protocol::kUpdateLinkPath,
                    {.required = {field::kUserId, field::kLinkId, field::kLinkName, field::kSummary},
                     .signed_fields = {field::kUserId, field::kLinkId},
                     .transaction = true},
                    UpdateLink);
  // The folder rule sets call.folder, which AddLinkFile and RemoveLinkFile use without checking it
  // again.
  AddSignedEndpoint(server, context, protocol::kAddLinkFilePath,
                    {.required = link_file,
                     .signed_fields = {field::kUserId},
                     .transaction = true,
                     .folder = Folder::kOfAccount},
                    AddLinkFile);
  AddSignedEndpoint(server, context, protocol::kRemoveLinkFilePath,
                    {.required = link_file,
                     .signed_fields = {field::kUserId, field::kFolderId},
                     .transaction = true,
                     .folder = Folder::kOfAccount},
                    RemoveLinkFile);
  AddSignedEndpoint(server, context, protocol::kDeleteLinkPath,
                    {.required = {field::kUserId, field::kLinkId},
                     .signed_fields = {field::kUserId, field::kLinkId},
                     .transaction = true},
                    DeleteLink);
}

}  // namespace vh::service
