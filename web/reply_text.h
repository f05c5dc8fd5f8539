#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vh::web {

// The reply body as UTF-8 text, decoded with the character set that the Content-Type names.
// Without a character set each byte is one ISO-8859-1 character; a character set that iconv
// does not know, or bytes that are not valid in it, are also read as ISO-8859-1.
std::string DecodeReplyText(std::string_view body, std::string_view content_type);

// The "charset" parameter of a Content-Type, lower case, without quotes; empty when none.
std::string CharsetOf(std::string_view content_type);

// Lines split at CR LF, LF or CR. A final line break does not start another line, so an empty
// text has no lines and "1\r\n" has one.
std::vector<std::string> SplitReplyLines(std::string_view text);

// The lines joined with CR LF, as the reply text the log is given.
std::string JoinReplyLines(const std::vector<std::string>& lines);

// Without leading and trailing blanks and control characters.
std::string_view TrimBlanks(std::string_view text);

}  // namespace vh::web
