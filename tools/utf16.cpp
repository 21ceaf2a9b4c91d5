/*
 * Turns a command-line byte string into UTF-16 one position at a time. Utf8SequenceAt decodes and
 * checks a single UTF-8 sequence. Utf16FromArgument then emits that code point, as a surrogate
 * pair above U+FFFF, or, when the check fails, emits one escape unit for that byte alone and moves
 * on by one byte.
 */
#include "tools/utf16.h"

namespace zoro {

std::size_t Utf8SequenceAt(const std::string& text, std::size_t at, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length;
    char32_t smallest;  // below this the sequence is overlong
    if (lead < 0x80) {
        length = 1, code = lead, smallest = 0;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        length = 2, code = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, code = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, code = lead & 0x07u, smallest = 0x10000;
    } else {
        return 0;
    }
    // Written as a subtraction so at + length cannot overflow; it relies on at < text.size(). For
    // example, a three-byte lead at the last index gives 3 > 1 and returns 0.
    if (length > text.size() - at) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

std::u16string Utf16FromArgument(const std::string& text) {
    std::u16string converted;
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t code = 0;
        const std::size_t length = Utf8SequenceAt(text, at, code);
        if (length == 0) {
            converted.push_back(
                static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[at])));
            ++at;
        } else if (code < 0x10000) {
            converted.push_back(static_cast<char16_t>(code));
            at += length;
        } else {
            // Example: U+1F600 leaves 0xF600, giving high unit 0xD800 + 0x3D = 0xD83D and low unit
            // 0xDC00 + 0x200 = 0xDE00.
            converted.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            converted.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            at += length;
        }
    }
    return converted;
}

}  // namespace zoro
