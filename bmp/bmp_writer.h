// What the writer puts before the pixel rows, for writers of rows other than SaveToFile.
#pragma once

#include <cstdint>

#include "image/bitmap_format.h"
#include "platform/platform.h"

namespace zoro {

// Writes the headers, and the colour table (at 1, 4 and 8 bits) or the 5-6-5 masks (at 16
// bits), exactly as SaveToFile writes them for an image of `format`; the rows are to
// follow, bottom row first. False when a write came up short.
bool WritePreamble(Stream* stream, const BitmapFormat& format);

}  // namespace zoro
