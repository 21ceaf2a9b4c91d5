// The smallest C++ host of the module, linked through find_package(ZororazORADode).
//   crop SOURCE DESTINATION WIDTH HEIGHT LEFT TOP
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "export/bmp_crop.h"

#if defined(_WIN32)
#include <filesystem>
#endif

namespace {

using ModulePath = std::basic_string<BMPCropChar>;

#if defined(_WIN32)
// Windows gives the command line in the ANSI code page; std::filesystem widens it.
ModulePath ToModulePath(const char* name) {
    return std::filesystem::path(name).wstring();
}
#else
// The module takes UTF-16 paths. A POSIX name is any bytes, and std::filesystem throws on
// those that are not UTF-8, so each such byte goes as the lone surrogate U+DC80..U+DCFF,
// which the module turns back into the byte.
ModulePath ToModulePath(const char* name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    const std::size_t length = std::strlen(name);
    ModulePath path;
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        // The length of the sequence `lead` starts, and the bounds of its second byte, which
        // rule out overlong forms, surrogates and code points past U+10FFFF.
        std::size_t size = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            size = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        bool valid = size != 0 && i + size <= length;
        for (std::size_t k = 1; valid && k < size; ++k) {
            const unsigned char next = bytes[i + k];
            valid = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        }
        if (!valid) {
            path += static_cast<BMPCropChar>(0xDC00 + lead);
            ++i;
            continue;
        }
        char32_t code = size == 1 ? lead : lead & (0x7F >> size);
        for (std::size_t k = 1; k < size; ++k) {
            code = code << 6 | (bytes[i + k] & 0x3F);
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            path += static_cast<BMPCropChar>(0xD800 + (code >> 10));
            path += static_cast<BMPCropChar>(0xDC00 + (code & 0x3FF));
        } else {
            path += static_cast<BMPCropChar>(code);
        }
        i += size;
    }
    return path;
}
#endif

// atoi would take "abc" as 0 and crop all the same; only a whole number that fits is taken.
bool WholeNumber(const char* text, std::int32_t& value) {
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && stop != text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: crop SOURCE DESTINATION WIDTH HEIGHT LEFT TOP\n";
        return 2;
    }
    static const char* const kNames[] = {"WIDTH", "HEIGHT", "LEFT", "TOP"};
    std::int32_t numbers[4];
    for (int i = 0; i < 4; ++i) {
        if (!WholeNumber(argv[3 + i], numbers[i])) {
            std::cerr << "crop: " << kNames[i]
                      << " must be a whole number from -2147483648 to 2147483647, not \""
                      << argv[3 + i] << "\"\n";
            return 2;
        }
    }
    const ModulePath source = ToModulePath(argv[1]);
    const ModulePath destination = ToModulePath(argv[2]);
    // Always 999: the outcome is the file.
    BMPCrop(source.c_str(), destination.c_str(), numbers[0], numbers[1], numbers[2], numbers[3]);
    return 0;
}
