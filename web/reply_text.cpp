/*
 * Turns a reply body into UTF-8 lines. CharsetOf picks the charset out of the Content-Type.
 * DecodeReplyText passes UTF-8 through, widens ISO-8859-1 itself and hands any other charset to
 * iconv, falling back to ISO-8859-1 when iconv cannot convert. SplitReplyLines and JoinReplyLines
 * then move between text and lines.
 */
#include "web/reply_text.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>

namespace vh::web {
namespace {

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Each byte at or above 0x80 becomes two bytes (0xE9 gives 0xC3 0xA9), so the output is at most
  // twice the input.
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool IconvToUtf8(std::string_view bytes, const std::string& charset, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Starts at four output bytes per input byte plus 16, so 10 bytes get 56. On E2BIG the buffer
  // doubles and the bytes already written are kept, with out_ptr re-based because resize may move
  // the data.
  out.assign(bytes.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  bool ok = true;
  while (in_left > 0 && ok) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
      if (errno == E2BIG) {
        const size_t used = out.size() - out_left;
        out.resize(out.size() * 2);
        out_ptr = out.data() + used;
        out_left = out.size() - used;
      } else {
        ok = false;  // invalid or incomplete sequence
      }
    }
  }
  // The final flush call lets stateful charsets write their closing sequence; a failure there also
  // sends the caller to the ISO-8859-1 fallback.
  if (ok && iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<size_t>(-1)) ok = false;
  iconv_close(cd);
  if (ok) out.resize(out.size() - out_left);
  return ok;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  // Bytes 0 to 32 and 127 count as blank. Bytes from 0x80 up never do, so multi-byte UTF-8 at
  // either end is kept.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32 || c == 127; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string CharsetOf(std::string_view content_type) {
  std::string lower;
  for (char c : content_type) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest(lower);
  // Each pass looks at one parameter. A name such as charsetx passes the prefix test but fails the
  // '=' test and is skipped. Example: 'Text/HTML; Charset = "UTF-8"' yields utf-8.
  for (auto semicolon = rest.find(';'); semicolon != std::string_view::npos; semicolon = rest.find(';')) {
    rest.remove_prefix(semicolon + 1);
    std::string_view param = TrimBlanks(rest.substr(0, rest.find(';')));
    if (!param.starts_with("charset")) continue;
    param.remove_prefix(7);
    param = TrimBlanks(param);
    if (!param.starts_with('=')) continue;
    param = TrimBlanks(param.substr(1));
    if (param.size() >= 2 && param.front() == '"' && param.back() == '"') param = param.substr(1, param.size() - 2);
    return std::string(param);
  }
  return {};
}

std::string DecodeReplyText(std::string_view body, std::string_view content_type) {
  const std::string charset = CharsetOf(content_type);
  // UTF-8 is returned byte for byte, without checking that it is valid.
  if (charset == "utf-8" || charset == "utf8") return std::string(body);
  if (charset.empty() || charset == "iso-8859-1" || charset == "latin1") return Latin1ToUtf8(body);
  std::string decoded;
  if (IconvToUtf8(body, charset, decoded)) return decoded;
  return Latin1ToUtf8(body);
}

std::vector<std::string> SplitReplyLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // A CR directly followed by LF ends only one line, so a, CR LF, LF, b gives the lines a, empty
    // and b.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinReplyLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace vh::web
