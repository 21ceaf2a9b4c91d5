// Wide (UTF-16) file names to the narrow encoding the platform's file calls take.
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "platform/platform.h"

namespace zoro {

std::size_t WideStringLength(const char16_t* text) noexcept {
    std::size_t length = 0;
    if (text != nullptr) {
        while (text[length] != 0) {
            ++length;
        }
    }
    return length;
}

#ifdef _WIN32

std::size_t NarrowBytesNeeded(const char16_t* text, std::size_t units) noexcept {
    if (text == nullptr || units == 0) {
        return 0;
    }
    int needed = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text),
                                     static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    return needed > 0 ? static_cast<std::size_t>(needed) : 0;
}

bool WideToNarrow(const char16_t* text, char* buffer, std::size_t capacity) noexcept {
    if (capacity == 0) {
        return false;
    }
    buffer[0] = '\0';
    if (text == nullptr) {
        return true;
    }
    int size = capacity > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity);
    int written = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text), -1,
                                      buffer, size, nullptr, nullptr);
    if (written <= 0) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

#else

namespace {

// The UTF-8 bytes of one code point; returns how many.
std::size_t EncodeUtf8(char32_t code, unsigned char* bytes) {
    if (code < 0x80) {
        bytes[0] = static_cast<unsigned char>(code);
        return 1;
    }
    if (code < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 4;
}

}  // namespace

// UTF-8: a 16-bit unit takes at most 3 bytes (a surrogate pair, two units, takes 4).
std::size_t NarrowBytesNeeded(const char16_t* /*text*/, std::size_t units) noexcept {
    return units > SIZE_MAX / 3 ? SIZE_MAX : units * 3;
}

bool WideToNarrow(const char16_t* text, char* buffer, std::size_t capacity) noexcept {
    if (capacity == 0) {
        return false;
    }
    std::size_t used = 0;
    auto put = [&](const unsigned char* bytes, std::size_t count) {
        if (used + count >= capacity) {
            return false;  // keep room for the terminator
        }
        std::memcpy(buffer + used, bytes, count);
        used += count;
        return true;
    };
    bool whole = true;
    for (std::size_t i = 0; text != nullptr && text[i] != 0 && whole; ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (code >= 0xDC80 && code <= 0xDCFF) {
            // A byte of a file name that is not UTF-8, carried as a lone surrogate the way
            // Python carries such names: the name comes back as it was.
            const auto byte = static_cast<unsigned char>(code - 0xDC00);
            whole = put(&byte, 1);
            continue;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // any other unpaired surrogate names no character
        }
        unsigned char bytes[4];
        const std::size_t count = EncodeUtf8(code, bytes);
        whole = put(bytes, count);
    }
    buffer[used] = '\0';
    return whole;
}

#endif

}  // namespace zoro
