// The comparison's inputs in layouts only other programs write, made from the test picture
// byte by byte: the library writes none of them.
#pragma once

#include <cstdint>
#include <string>

namespace zoro {

// The 24-bit picture, stored top row first or bottom row first, row by row: a picture larger
// than an image may hold is written too.
bool WriteRows24(const std::string& path, std::int32_t width, std::int32_t height, bool topDown);

// 32 bits with bit fields in a V4 header, alpha opaque, as GraphicsMagick writes them.
bool WriteBitFields32(const std::string& path, std::int32_t width, std::int32_t height);

// RLE8 runs of 2 to 12 pixels over a 3-3-2 colour table, which compresses to about 30 %.
bool WriteRunLength8(const std::string& path, std::int32_t width, std::int32_t height);

}  // namespace zoro
