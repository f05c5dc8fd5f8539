/*
 * Reads the share replies into JoinedShares and ShareItems. ReadReply loads the XML, catches
 * pugixml's exceptions, and passes the root to a reader built on TableReader. Rows are gathered
 * into local tables and then moved into the result, and the result is returned only when every
 * table was read whole. Folder names are checked before they are kept, since they become entries
 * on this disk.
 */
#include "index/share_listing.h"

#include <exception>

#include "base/paths.h"
#include "index/index_document.h"
#include "index/table_reader.h"

namespace vh::index {
namespace {

// Accepts a name only if it is valid UTF-8 and passes the safe-entry check.
bool UsableEntryName(std::string_view name) { return base::IsValidUtf8(name) && base::IsSafeEntryName(name); }

// Reads the reply and hands its root to `read`; `error` set on failure.
template <typename Read>
bool ReadReply(std::string_view bytes, std::string& error, Read read) {
  error.clear();
  try {
    pugi::xml_document xml;
    // `read` runs only when the document loaded.
    return LoadReplyDocument(bytes, xml, error) && read(xml.document_element());
  } catch (const std::exception& e) {  // pugixml throws when it runs out of memory
    error = std::string("cannot read the reply: ") + e.what();
    return false;
  }
}

}  // namespace

std::optional<JoinedShares> ParseJoinedShares(std::string_view bytes, std::string& error) {
  JoinedShares shares;
  const bool read = ReadReply(bytes, error, [&](pugi::xml_node root) {
    // Only its refused_rows list is used, as the TableReader's sink.
    IndexDocument refusals;
    TableReader t(root, refusals.refused_rows, error);
    // "sharefolderfriend" is read only if "sharefolder" was read whole.
    const bool whole =
        t.Read("sharefolder", shares.ShareFolderList, [&](RowReader& r, std::size_t number) {
          // Designated initializers are evaluated in order, so the columns are read in this order,
          // and a missing one names the first that is absent. prefolderid stays empty for a joined
          // share.
          TShareFoldInfo row{.sharefolderid = r.Number("id"),
                             .UserId = r.Number("userid"),
                             .status = r.Number("status"),
                             .UserName = r.Base64Text("username"),
                             .sSurname = r.Base64Text("surname"),
                             .shareaddr = r.Base64Text("shareaddr"),
                             .prefolderid = {},
                             .Folderid = r.Text("folderid"),
                             .remark = r.Base64Text("remark"),
                             .foldername = r.Base64Bytes("foldername"),
                             .Createtime = r.Text("createtime")};
          // An incomplete row is returned as it is; TableReader fails or refuses it itself, so the
          // name check applies only to complete rows.
          if (!r.Complete() || UsableEntryName(row.foldername)) return std::optional(row);
          t.Refuse("sharefolder", number, "(id " + std::to_string(row.sharefolderid) +
                                              ") refused: its name cannot be a folder entry");
          return std::optional<TShareFoldInfo>();
        }) &&
        t.Read("sharefolderfriend", shares.ShareFolderFriendList, [](RowReader& r, std::size_t) {
          r.Number("id");  // read for its form only: the record has no place for it
          return std::optional(TShareFoldFriend{.UserId = r.Number("userid"),
                                                .sharefolderid = r.Number("sharefolderid"),
                                                .friendid = r.Number("friendid"),
                                                .email = r.Base64Text("email"),
                                                .Createtime = r.Text("createtime")});
        });
    // Moved even when a table failed; the result is then discarded below.
    shares.refused_rows = std::move(refusals.refused_rows);
    return whole;
  });
  if (!read) return std::nullopt;
  return shares;
}

std::optional<ShareItems> ParseShareItems(std::string_view bytes, const TShareFoldInfo& shown, std::string& error) {
  ShareItems items;
  const bool read = ReadReply(bytes, error, [&](pugi::xml_node root) {
    IndexDocument tables;
    TableReader t(root, tables.refused_rows, error);
    const bool whole =
        t.Read("folderlist", items.folders, [&](RowReader& r, std::size_t number) {
          // Read so that a row without "id" fails the reply; the value is not kept.
          r.Number("id");
          // A folder inside a share has no share id, status or address. It takes its owner's names
          // from `shown`, and its time from "lastmodifiedtime".
          TShareFoldInfo row{.sharefolderid = 0,
                             .UserId = r.Number("userid"),
                             .status = 0,
                             .UserName = shown.UserName,
                             .sSurname = shown.sSurname,
                             .shareaddr = {},
                             .prefolderid = r.Text("prefolderid"),
                             .Folderid = r.Text("folderid"),
                             .remark = {},
                             .foldername = r.Base64Bytes("foldername"),
                             .Createtime = r.Text("lastmodifiedtime")};
          if (!r.Complete() || UsableEntryName(row.foldername)) return std::optional(row);
          // Only the first 64 bytes of the folder id reach the log.
          t.Refuse("folderlist", number, "(folderid " + row.Folderid.substr(0, 64) +
                                             ") refused: its name cannot be a folder entry");
          return std::optional<TShareFoldInfo>();
        }) &&
        ReadFileTable(root, tables, error);
    // Every file takes the owner and folder of `shown`, not values of its own row; only content,
    // version, size, computer and time come from the file table.
    for (const FileRow& f : tables.files)
      items.files.push_back({.userid = shown.UserId,
                             .UserName = shown.UserName,
                             .sSurname = shown.sSurname,
                             .s3fileid = f.s3fileid,
                             .folderid = shown.Folderid,
                             .act = f.act,
                             .filename = f.filename,
                             .version = f.version,
                             .filesize = f.size,
                             .pcid = f.pcid,
                             .lastmodifiedtime = f.lastmodifiedtime});
    items.refused_rows = std::move(tables.refused_rows);
    return whole;
  });
  if (!read) return std::nullopt;
  return items;
}

}  // namespace vh::index
