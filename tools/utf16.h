// The module takes its paths as UTF-16; the command line gives them as bytes, which on
// Linux need not be UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace zoro {

// The length of the well-formed UTF-8 sequence that starts at `text[at]`, with its code
// point in `code`; 0 when no well-formed sequence starts there (a stray continuation byte,
// an overlong form, an encoded surrogate, a value above U+10FFFF or a cut sequence).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at, char32_t& code);

// Every byte string as UTF-16: well-formed UTF-8 as its characters, and each byte that is
// not part of a well-formed sequence as the lone surrogate U+DC00 + byte (U+DC80 to
// U+DCFF). The module's narrow conversion maps those back to the bytes, so any Linux file
// name reaches the file system unchanged.
std::u16string Utf16FromArgument(const std::string& text);

}  // namespace zoro
