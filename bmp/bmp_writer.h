// What the writer puts before the pixel rows, for writers of rows other than SaveToFile.
#pragma once

#include <cstdint>

#include "export/platform.h"
#include "image/pixel.h"

namespace zoro {

// Writes the headers, and the colour table (`palette`, 2^depth entries, at 1, 4 and 8
// bits) or the 5-6-5 masks (at 16 bits), exactly as SaveToFile writes them for an image of
// this depth, size and resolution; the rows are to follow, bottom row first. False when a
// write came up short.
bool WritePreamble(Stream* stream, std::int32_t depth, std::int32_t width, std::int32_t height,
                   std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter, const Pixel* palette);

}  // namespace zoro
