#include "index/table_reader.h"

#include "index/reply_values.h"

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

}  // namespace

// Ids go to the log, which must stay readable: printable ASCII only, and not too much of it.
std::string LogSafe(std::string_view text) {
  constexpr std::size_t kLimit = 64;
  std::string out;
  for (char c : text.substr(0, kLimit)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  if (text.size() > kLimit) out += "...";
  return out;
}

std::string RowReader::Text(const char* column) { return RepairUtf8(TrimLayout(Raw(column))); }
std::string RowReader::Base64Text(const char* column) { return RepairUtf8(Base64Bytes(column)); }
std::string RowReader::Base64Bytes(const char* column) { return DecodeBase64Leniently(Raw(column)); }

std::int64_t RowReader::Number(const char* column) {
  const std::string raw = Raw(column);
  if (Failed()) return 0;
  const auto value = ParseDecimal(TrimLayout(raw));
  if (!value && bad_value_.empty()) bad_value_ = "column \"" + std::string(column) + "\" is not a decimal integer";
  return value.value_or(0);
}

std::string RowReader::Raw(const char* column) {
  if (Failed()) return {};
  const pugi::xml_node element = row_.child(column);
  if (!element) {
    error_ = "no column \"" + std::string(column) + "\"";
    return {};
  }
  return ElementText(element);
}

pugi::xml_node FindTable(pugi::xml_node root, std::string_view name) {
  const std::string path = "//table[@name=\"" + std::string(name) + "\"]";
  return root.select_node(path.c_str()).node();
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

}  // namespace vh::index
