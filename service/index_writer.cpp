#include "service/index_writer.h"

#include <string_view>

#include "base/base64.h"

namespace vh::service {
namespace {

// Values are ids, numbers, times or Base64: nothing to escape but the rare "&" or "<" in a time.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

}  // namespace

void IndexWriter::Table(const std::string& name, store::ResultTable rows,
                        std::initializer_list<const char*> columns,
                        std::initializer_list<const char*> base64_columns) {
  out_ += "<table name=\"" + name + "\">";
  for (; !rows.Eof(); rows.Next()) {
    out_ += "<row>";
    for (const char* column : columns) {
      std::string value = rows.AsString(column);
      for (const char* b64 : base64_columns)
        if (std::string_view(b64) == column) value = base::Base64Encode(value);
      out_ += std::string("<") + column + ">" + Escaped(value) + "</" + column + ">";
    }
    out_ += "</row>";
  }
  out_ += "</table>";
}

void IndexWriter::EmptyTable(const std::string& name) { out_ += "<table name=\"" + name + "\"></table>"; }

std::string IndexWriter::Document() const {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><index>" + out_ + "</index>";
}

}  // namespace vh::service
