/*
 * Turns a link-listing reply into LinkTables. ParseLinkTables loads the XML, then reads
 * "linkinfo", "filesharelink" or both through one TableReader, which gathers left-out rows and the
 * reply's error. Each row reader names its columns through a RowReader in a fixed order, so a
 * missing column fails the whole reply and a malformed number leaves only its row out.
 */
#include "index/link_tables.h"

#include <exception>

#include "base/paths.h"
#include "index/table_reader.h"

namespace vh::index {
namespace {

bool ReadLinks(TableReader& t, LinkTables& tables) {
  return t.Read("linkinfo", tables.links, [](RowReader& r, std::size_t) {
    LinkRow row{r.Number("id"), r.Number("userid"), r.Base64Text("linkname"), r.Text("linkaddr"),
                r.Base64Text("summary"), ""};
    // Read only so that a row without "status" fails the reply.
    r.Text("status");
    row.createtime = r.Text("createtime");
    return std::optional(row);
  });
}

bool ReadFiles(TableReader& t, LinkTables& tables) {
  return t.Read("filesharelink", tables.files, [&t](RowReader& r, std::size_t number) {
    r.Text("id");
    LinkFileRow row{r.Number("userid"), r.Number("linkinfoid"), r.Text("folderid"), r.Base64Bytes("filename"),
                    r.Number("downloadcount"), ""};
    r.Text("status");
    row.createtime = r.Text("createtime");
    // The name becomes a path here (the file's place in its folder): only a safe entry will do.
    if (!r.Complete() || (base::IsValidUtf8(row.filename) && base::IsSafeEntryName(row.filename)))
      return std::optional(row);
    // Reached only for a complete row whose name failed the check. An incomplete row is returned
    // as it is, because TableReader then fails or refuses it on its own, so it is never listed
    // twice.
    t.Refuse("filesharelink", number, "(folderid " + LogSafe(row.folderid) + ") refused: its name cannot be a folder entry");
    return std::optional<LinkFileRow>();
  });
}

}  // namespace

std::optional<LinkTables> ParseLinkTables(std::string_view bytes, LinkReply expected, std::string& error) {
  error.clear();
  try {
    pugi::xml_document xml;
    if (!LoadReplyDocument(bytes, xml, error)) return std::nullopt;
    LinkTables tables;
    TableReader t(xml.document_element(), tables.refused_rows, error);
    // For kBoth, "linkinfo" is read first, and a missing one stops before "filesharelink".
    if (expected != LinkReply::kFiles && !ReadLinks(t, tables)) return std::nullopt;
    if (expected != LinkReply::kLinks && !ReadFiles(t, tables)) return std::nullopt;
    return tables;
  } catch (const std::exception& e) {  // pugixml throws when it runs out of memory
    error = std::string("cannot read the reply: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace vh::index
