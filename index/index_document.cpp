#include "index/index_document.h"

#include <pugixml.hpp>

#include <exception>
#include <utility>

#include "index/reply_values.h"
#include "base/paths.h"

namespace vh::index {
namespace {

// Without a byte-order mark the bytes are UTF-8 (the values are ASCII or Base64 anyway); a
// mark is left to the parser, which knows all of them and drops it.
pugi::xml_encoding EncodingOf(std::string_view bytes) {
  for (std::string_view mark : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
                                std::string_view("\xFE\xFF"), std::string_view("\0\0\xFE\xFF", 4)}) {
    if (bytes.starts_with(mark)) return pugi::encoding_auto;
  }
  return pugi::encoding_utf8;
}

// All character data below the element, in document order. Walks without recursion: a reply
// may nest as deep as it likes.
std::string ElementText(pugi::xml_node element) {
  std::string text;
  pugi::xml_node node = element.first_child();
  while (node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != element && !node.next_sibling()) node = node.parent();
    node = node == element ? pugi::xml_node() : node.next_sibling();
  }
  return text;
}

// Ids go to the log, which must stay readable: printable ASCII only, and not too much of it.
std::string LogSafe(std::string_view text) {
  constexpr std::size_t kLimit = 64;
  std::string out;
  for (char c : text.substr(0, kLimit)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  if (text.size() > kLimit) out += "...";
  return out;
}

bool UsableEntryName(std::string_view name) {
  return base::IsValidUtf8(name) && base::IsSafeEntryName(name);
}

// Reads the columns of one row. A missing column fails the whole reply (the service sent some
// other layout) and the reads after it return empty values; a malformed number spoils only its
// own row.
class RowReader {
 public:
  explicit RowReader(pugi::xml_node row) : row_(row) {}

  std::string Text(const char* column) { return RepairUtf8(TrimLayout(Raw(column))); }
  std::string Base64Text(const char* column) { return RepairUtf8(Base64Bytes(column)); }
  std::string Base64Bytes(const char* column) { return DecodeBase64Leniently(Raw(column)); }
  std::int64_t Number(const char* column) {
    const std::string raw = Raw(column);
    if (Failed()) return 0;
    const auto value = ParseDecimal(TrimLayout(raw));
    if (!value && bad_value_.empty())
      bad_value_ = "column \"" + std::string(column) + "\" is not a decimal integer";
    return value.value_or(0);
  }

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // Why the row cannot be used; empty when it can.
  const std::string& BadValue() const { return bad_value_; }
  bool Complete() const { return error_.empty() && bad_value_.empty(); }

 private:
  std::string Raw(const char* column) {
    if (Failed()) return {};
    const pugi::xml_node element = row_.child(column);
    if (!element) {
      error_ = "no column \"" + std::string(column) + "\"";
      return {};
    }
    return ElementText(element);
  }

  pugi::xml_node row_;
  std::string error_;
  std::string bad_value_;
};

// Reads the tables of one reply into `doc`; the first table that cannot be read stops the
// rest and leaves `error`.
class TableReader {
 public:
  TableReader(pugi::xml_node root, IndexDocument& doc, std::string& error)
      : root_(root), doc_(doc), error_(error) {}

  // Reads every row element of the named table with read_row(reader, number); a row for which
  // it returns nothing (without a reader failure) is left out, and so is a row with a malformed
  // number, which is listed among the refused rows.
  template <typename Row, typename ReadRow>
  bool Read(std::string_view name, std::vector<Row>& rows, ReadRow read_row) {
    const pugi::xml_node table = FindTable(root_, name);
    if (!table) {
      error_ = "no table \"" + std::string(name) + "\"";
      return false;
    }
    std::size_t number = 0;
    for (pugi::xml_node row : table.children()) {
      if (row.type() != pugi::node_element) continue;
      ++number;
      RowReader reader(row);
      std::optional<Row> value = read_row(reader, number);
      if (reader.Failed()) {
        error_ = Where(name, number) + ": " + reader.Error();
        return false;
      }
      if (!reader.BadValue().empty()) {
        Refuse(name, number, "refused: " + reader.BadValue());
        continue;
      }
      if (value) rows.push_back(std::move(*value));
    }
    return true;
  }

  // Lists a row left out of the document; `why` follows the table's name and row number.
  void Refuse(std::string_view name, std::size_t number, const std::string& why) {
    doc_.refused_rows.push_back(Where(name, number) + " " + why);
  }

  IndexDocument& Doc() { return doc_; }

 private:
  static std::string Where(std::string_view name, std::size_t number) {
    return "table \"" + std::string(name) + "\" row " + std::to_string(number);
  }

  pugi::xml_node root_;
  IndexDocument& doc_;
  std::string& error_;
};

// A folder or file row whose name cannot be an entry here; `ids` say which row it was.
void RefuseName(TableReader& t, std::string_view table, std::size_t number, const std::string& ids) {
  t.Refuse(table, number, "(" + ids + ") refused: its name cannot be a folder entry");
}

bool ReadAccountTables(TableReader& t) {
  IndexDocument& doc = t.Doc();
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

bool ReadContactTables(TableReader& t) {
  IndexDocument& doc = t.Doc();
  return t.Read("vhgroup", doc.groups, [](RowReader& r, std::size_t) {
    return std::optional(GroupRow{r.Number("id"), r.Number("userid"), r.Base64Text("gname"), r.Text("createtime")});
  }) && t.Read("vhfriend", doc.contacts, [](RowReader& r, std::size_t) {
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

pugi::xml_node FindTable(pugi::xml_node root, std::string_view name) {
  const std::string path = "//table[@name=\"" + std::string(name) + "\"]";
  return root.select_node(path.c_str()).node();
}

bool ReadFolderTable(pugi::xml_node root, IndexDocument& doc, std::string& error) {
  TableReader t(root, doc, error);
  return t.Read("folderlist", doc.folders, [&](RowReader& r, std::size_t number) {
    FolderRow row{r.Text("folderid"), r.Text("prefolderid"), r.Base64Bytes("foldername"), r.Text("act"),
                  r.Text("lastmodifiedtime"), r.Number("pcid")};
    // A root's name never becomes a path here (its local path is the bound folder), so it may
    // be missing; every other name becomes a directory below its parent.
    const bool root_without_name = row.prefolderid.empty() && row.foldername.empty();
    if (!r.Complete() || root_without_name || UsableEntryName(row.foldername)) return std::optional(row);
    RefuseName(t, "folderlist", number, "folderid " + LogSafe(row.folderid) + ", prefolderid " + LogSafe(row.prefolderid));
    return std::optional<FolderRow>();
  });
}

bool ReadFileTable(pugi::xml_node root, IndexDocument& doc, std::string& error) {
  TableReader t(root, doc, error);
  return t.Read("s3synchronize", doc.files, [&](RowReader& r, std::size_t number) {
    FileRow row{r.Number("id"), r.Text("s3fileid"), r.Text("folderid"), r.Text("act"),
                r.Base64Bytes("filename"), r.Number("version"), r.Number("size"), r.Number("pcid"),
                r.Text("lastmodifiedtime")};
    if (!r.Complete() || UsableEntryName(row.filename)) return std::optional(row);
    RefuseName(t, "s3synchronize", number, "id " + std::to_string(row.id) + ", folderid " + LogSafe(row.folderid));
    return std::optional<FileRow>();
  });
}

bool ReadFolderAndFileTables(pugi::xml_node root, IndexDocument& doc, std::string& error) {
  return ReadFolderTable(root, doc, error) && ReadFileTable(root, doc, error);
}

bool LoadReplyDocument(std::string_view bytes, pugi::xml_document& xml, std::string& error) {
  const pugi::xml_parse_result parsed =
      xml.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, EncodingOf(bytes));
  if (!parsed) {
    error = std::string("not well-formed XML: ") + parsed.description() + " at offset " +
            std::to_string(parsed.offset);
    return false;
  }
  if (!xml.document_element()) {
    error = "not well-formed XML: no document element";
    return false;
  }
  return true;
}

std::optional<IndexDocument> ParseIndexDocument(std::string_view bytes, std::string& error) {
  error.clear();
  try {
    pugi::xml_document xml;
    if (!LoadReplyDocument(bytes, xml, error)) return std::nullopt;
    const pugi::xml_node root = xml.document_element();
    IndexDocument doc;
    TableReader tables(root, doc, error);
    if (!ReadFolderAndFileTables(root, doc, error) || !ReadAccountTables(tables) ||
        !ReadContactTables(tables)) {
      return std::nullopt;
    }
    return doc;
  } catch (const std::exception& e) {  // pugixml throws when it runs out of memory
    error = std::string("cannot read the reply: ") + e.what();
    return std::nullopt;
  }
}

}  // namespace vh::index
