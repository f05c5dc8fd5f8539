#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vh::web {

// Form fields in order, each "name=value".
using FormFields = std::vector<std::string>;

// The request body: values keep the printable ASCII characters (Base64 text stays readable),
// every other character goes as "%XX" of its UTF-8 bytes; lines are joined by "&".
std::string EncodeFormBody(const FormFields& fields);

// The value of one field as it travels.
std::string EncodeFormValue(std::string_view value);

// The service's side: "name=value" pairs split at "&" with "%XX" decoded. "+" stays "+",
// because Base64 values travel unescaped. Returns false for a malformed escape.
struct FormField {
  std::string name;
  std::string value;
};
bool DecodeFormBody(std::string_view body, std::vector<FormField>& out);

}  // namespace vh::web
