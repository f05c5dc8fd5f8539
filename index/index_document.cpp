/*
 * Reads the service's index reply table by table into an IndexDocument. ParseIndexDocument loads
 * the XML and reads the folder and file tables first, each through its own TableReader. It then
 * reads the account and contact tables through one more reader. Every reader writes into the same
 * refused_rows list and the same `error`. Row lambdas build a row from named columns. Returning an
 * empty optional after RefuseName leaves that row out. The chains joined with && stop at the first
 * table that fails.
 */
#include "index/index_document.h"

#include <pugixml.hpp>

#include <exception>
#include <utility>

#include "index/reply_values.h"
#include "index/table_reader.h"
#include "base/paths.h"

namespace vh::index {
namespace {

// Both tests must pass; the fuzzers check every accepted folder and file name against exactly this
// pair.
bool UsableEntryName(std::string_view name) {
  return base::IsValidUtf8(name) && base::IsSafeEntryName(name);
}

// A folder or file row whose name cannot be an entry here; `ids` say which row it was.
void RefuseName(TableReader& t, std::string_view table, std::size_t number, const std::string& ids) {
  t.Refuse(table, number, "(" + ids + ") refused: its name cannot be a folder entry");
}

// Tables are read in this fixed order, and the first table that fails ends the chain, so the later
// tables are not read.
bool ReadAccountTables(TableReader& t, IndexDocument& doc) {
  return t.Read("lastlogintime", doc.last_login_times, [](RowReader& r, std::size_t) {
    return std::optional(r.Text("lastlogintime"));
  }) && t.Read("userpclist", doc.computers, [](RowReader& r, std::size_t) {
    return std::optional(ComputerRow{r.Base64Text("pcname"), r.Number("pcid")});
  }) && t.Read("watcherfolderlist", doc.backup_folders, [](RowReader& r, std::size_t) {
    return std::optional(BackupFolderRow{r.Base64Text("foldername"), r.Text("folderid"),
                                         r.Text("lastmodifiedtime"), r.Number("pcid")});
  }) && t.Read("localwatcherfolderlist", doc.local_backup_folders, [](RowReader& r, std::size_t) {
    return std::optional(LocalBackupFolderRow{r.Base64Text("folderpath"), r.Text("folderid"), r.Number("pcid")});
  });
}

bool ReadContactTables(TableReader& t, IndexDocument& doc) {
  return t.Read("vhgroup", doc.groups, [](RowReader& r, std::size_t) {
    return std::optional(GroupRow{r.Number("id"), r.Number("userid"), r.Base64Text("gname"), r.Text("createtime")});
  }) && t.Read("vhfriend", doc.contacts, [](RowReader& r, std::size_t) {
    // activetime starts as none and is set on the next line only when the column has text.
    ContactRow row{r.Number("id"), r.Number("userid"), r.Number("groupid"), r.Base64Text("fname"),
                   r.Base64Text("email"), r.Text("createtime"), std::nullopt};
    // An empty time means never used; NULL keeps such a contact out of "Recent Contacts".
    if (std::string active = r.Text("Activetime"); !active.empty()) row.activetime = std::move(active);
    return std::optional(row);
  }) && t.Read("sharefolder", doc.shares, [](RowReader& r, std::size_t) {
    return std::optional(ShareRow{r.Number("id"), r.Number("userid"), r.Number("status"), r.Text("folderid"),
                                  r.Base64Text("username"), r.Base64Text("surname"), r.Base64Text("shareaddr"),
                                  r.Base64Text("remark"), r.Text("createtime")});
  }) && t.Read("sharefolderfriend", doc.share_members, [](RowReader& r, std::size_t) {
    return std::optional(ShareMemberRow{r.Number("id"), r.Number("userid"), r.Number("sharefolderid"),
                                        r.Number("friendid"), r.Base64Text("email"), r.Text("createtime")});
  });
}

}  // namespace

bool ReadFolderTable(pugi::xml_node root, IndexDocument& doc, std::string& error) {
  TableReader t(root, doc.refused_rows, error);
  // Captures `t` by reference so the lambda can add refusal lines through the same reader.
  return t.Read("folderlist", doc.folders, [&](RowReader& r, std::size_t number) {
    FolderRow row{r.Text("folderid"), r.Text("prefolderid"), r.Base64Bytes("foldername"), r.Text("act"),
                  r.Text("lastmodifiedtime"), r.Number("pcid")};
    // A root's name never becomes a path here (its local path is the bound folder), so it may
    // be missing; every other name becomes a directory below its parent.
    const bool root_without_name = row.prefolderid.empty() && row.foldername.empty();
    // Names are judged only on complete rows. For example, a root row with prefolderid "" and
    // foldername "" is kept, but a child row named ".." is refused.
    if (!r.Complete() || root_without_name || UsableEntryName(row.foldername)) return std::optional(row);
    // The log line carries only the ids, passed through LogSafe, and never the refused name
    // itself.
    RefuseName(t, "folderlist", number, "folderid " + LogSafe(row.folderid) + ", prefolderid " + LogSafe(row.prefolderid));
    return std::optional<FolderRow>();
  });
}

bool ReadFileTable(pugi::xml_node root, IndexDocument& doc, std::string& error) {
  TableReader t(root, doc.refused_rows, error);
  return t.Read("s3synchronize", doc.files, [&](RowReader& r, std::size_t number) {
    FileRow row{r.Number("id"), r.Text("s3fileid"), r.Text("folderid"), r.Text("act"),
                r.Base64Bytes("filename"), r.Number("version"), r.Number("size"), r.Number("pcid"),
                r.Text("lastmodifiedtime")};
    // Unlike folders, file rows have no root exception, so an empty file name is always refused.
    if (!r.Complete() || UsableEntryName(row.filename)) return std::optional(row);
    RefuseName(t, "s3synchronize", number, "id " + std::to_string(row.id) + ", folderid " + LogSafe(row.folderid));
    return std::optional<FileRow>();
  });
}

// Folders are read before files, and a failed folder table skips the file table entirely.
bool ReadFolderAndFileTables(pugi::xml_node root, IndexDocument& doc, std::string& error) {
  return ReadFolderTable(root, doc, error) && ReadFileTable(root, doc, error);
}

std::optional<IndexDocument> ParseIndexDocument(std::string_view bytes, std::string& error) {
  // Cleared first so that a returned document always comes with an empty error, as the fuzzer
  // checks.
  error.clear();
  try {
    pugi::xml_document xml;
    if (!LoadReplyDocument(bytes, xml, error)) return std::nullopt;
    const pugi::xml_node root = xml.document_element();
    IndexDocument doc;
    // This reader shares doc.refused_rows with the folder and file readers, so lines from every
    // table end up in one list, in reading order.
    TableReader tables(root, doc.refused_rows, error);
    // One failed table refuses the whole document, even when the earlier tables were read without
    // trouble.
    if (!ReadFolderAndFileTables(root, doc, error) || !ReadAccountTables(tables, doc) ||
        !ReadContactTables(tables, doc)) {
      return std::nullopt;
    }
    return doc;
  } catch (const std::exception& e) {  // pugixml throws when it runs out of memory
    error = std::string("cannot read the reply: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace vh::index
