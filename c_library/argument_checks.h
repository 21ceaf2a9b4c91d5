// The checks of what a caller hands the C library, made where it comes in, before any file
// is read. Each gives why an argument is refused, in words that name the field, its value
// and what is allowed, or an empty string when it is taken. Enums are read as the ints a C
// caller may have put there, so that a value outside them is refused, never loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "c_library/zoro.h"

namespace zoro {

// The int a C enum field holds, whatever it is.
template <typename Enum>
int EnumValue(const Enum& field) {
    static_assert(sizeof(Enum) == sizeof(int), "the header's enums are ints");
    int value = 0;
    std::memcpy(&value, &field, sizeof value);
    return value;
}

// Puts `value` in a C enum field as a C caller would, in range or not.
template <typename Enum>
void SetEnumValue(Enum& field, int value) {
    static_assert(sizeof(Enum) == sizeof(int), "the header's enums are ints");
    std::memcpy(&field, &value, sizeof value);
}

// A struct of a size the library does not know, `known` those it does.
std::string StructSizeRefusal(const char* type, std::size_t size,
                              std::initializer_list<std::size_t> known);

// A path argument: null or empty is refused.
std::string PathRefusal(const char* field, const char* path);

// The options' reading and limits.
std::string OptionsRefusal(const zoro_options& options);

// A rectangle to a file or to memory: its size, edge rule, layout, reduction and memory.
std::string RequestRefusal(const zoro_request& request);

// A thumbnail's request: a path or memory, the bound and the layout. Its memory is checked
// once the thumbnail's size is known, by MemoryRefusal.
std::string ThumbnailRefusal(const zoro_request& request);

// Whether the request's memory holds `width` x `height` pixels in its layout.
std::string MemoryRefusal(const zoro_request& request, std::int64_t width, std::int64_t height);

// A tiling's shape: tiles, overlap and reduction.
std::string TilingRefusal(const zoro_tiling& tiling);

// A pyramid's layout, tile size, overlap, format and quality.
std::string PyramidRefusal(const zoro_pyramid_options& pyramid);

}  // namespace zoro
