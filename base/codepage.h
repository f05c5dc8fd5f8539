#pragma once

#include <string>
#include <string_view>

namespace vh::base {

// Windows-1252 is the code page that fixes the bytes of key texts and encrypted strings, so
// these conversions must match it exactly. Every character the code page cannot represent,
// and every invalid UTF-8 sequence, becomes one "?".
//
// The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to and from the C1
// controls U+0081, U+008D, U+008F, U+0090, U+009D, as Windows itself converts them, so any byte
// string survives AnsiToUtf8 followed by Utf8ToAnsi.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view bytes);

// ASCII bytes of a UTF-8 text: every non-ASCII character (one per code point, not per byte)
// and every invalid UTF-8 sequence becomes one "?".
std::string Utf8ToAscii(std::string_view utf8);

}  // namespace vh::base
