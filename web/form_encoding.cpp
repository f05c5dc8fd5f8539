/*
 * Turns ordered "name=value" lines into a request body and splits such a body back into fields.
 * EncodeFormBody escapes each value through EncodeFormValue, where KeptAsIs decides which bytes
 * pass unchanged. It then joins the lines, trims the ends and turns the joins into "&".
 * DecodeFormBody splits at "&" and undoes the "%XX" escapes with HexValue.
 */
#include "web/form_encoding.h"

#include <cstdint>

#include "base/codepage.h"
#include "base/percent_encoding.h"

namespace vh::web {
namespace {

// "&" would split the value in two on the service's side (a password may hold one), so it is
// escaped along with the characters that never travel as they are.
bool KeptAsIs(unsigned char c) {
  static constexpr std::string_view kEscaped = "*#%<> []&";
  return c >= 33 && c <= 127 && kEscaped.find(static_cast<char>(c)) == std::string_view::npos;
}

bool IsBlankOrControl(unsigned char c) { return c <= 32 || c == 127; }

// Strips bytes 0–32 and 127, but only at the two ends of the joined body, never inside it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EncodeFormValue(std::string_view value) { return base::PercentEncode(value, KeptAsIs); }

std::string EncodeFormBody(const FormFields& fields) {
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& line = fields[i];
    auto eq = line.find('=');
    std::string encoded = eq == std::string::npos
                              ? base::Utf8ToAscii(line)
                              : line.substr(0, eq + 1) + EncodeFormValue(line.substr(eq + 1));
    if (i > 0) joined += "\r\n";
    joined += encoded;
  }
  // The lines are joined with CR LF first so the trim sees one string. An escaped value holds no
  // raw CR or LF, since both fail KeptAsIs.
  std::string body(TrimBlanks(joined));
  // A single field keeps its text. With more fields, each CR LF becomes "&": {"a=x y","b=1"} gives
  // "a=x%20y&b=1".
  if (fields.size() < 2) return body;
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
      out += '&';
      ++i;
    } else {
      out += body[i];
    }
  }
  return out;
}

bool DecodeFormBody(std::string_view body, std::vector<FormField>& out) {
  out.clear();
  while (!body.empty()) {
    auto amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    FormField field{std::string(pair.substr(0, eq)), {}};
    std::string_view raw = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        field.value += raw[i];
        continue;
      }
      // A "%" needs two more characters after it. When this returns false, out keeps the fields
      // decoded before the bad one.
      if (i + 2 >= raw.size()) return false;
      int hi = HexValue(raw[i + 1]), lo = HexValue(raw[i + 2]);
      if (hi < 0 || lo < 0) return false;
      field.value += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    out.push_back(std::move(field));
  }
  return true;
}

}  // namespace vh::web
