// What a picture's pixels are, apart from the pixels themselves: size, depth, colour table,
// the masks of 16- and 32-bit words, how the rows are stored, and resolution. The reader reports a
// file's format in it, the writer and the crop write from it, and every BitmapImage holds one for
// itself.
#pragma once

#include <cstdint>

#include "image/pixel.h"

namespace zoro {

// The depths an image may have, and those of them that carry a colour table.
constexpr bool IsSupportedDepth(std::int32_t depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}
constexpr bool IsIndexedDepth(std::int32_t depth) {
    return depth == 1 || depth == 4 || depth == 8;
}

// The two sets of rules a file is read by. The contract's are those of the module and the
// default of LoadFromFile. The full reading also takes what common writers make: rows
// stored top row first, run-length coding, OS/2 and V4/V5 headers, short tables, and
// bit-field masks at 16 and 32 bits with or without alpha, whose channels are scaled to the
// whole 0 to 255 range. It refuses one file the contract takes: 16-bit masks with gaps in
// them, which have no channel value to scale.
enum class Reading { kContract, kFull };

// Stored bytes of a row: whole bytes of pixels, then padding up to a multiple of 4.
inline std::int64_t StoredRowBytes(std::int64_t width, std::int64_t depth) {
    const std::int64_t pixelBytes = (width * depth + 7) / 8;
    return (pixelBytes + 3) / 4 * 4;
}

struct BitmapFormat {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::int32_t depth = 24;
    // 1, 4 and 8 bits: the colour table, TableEntries() of it.
    Pixel table[256] = {};
    // 16 and 32 bits: the red, green, blue and alpha masks words are read with; without
    // masks of its own a 16-bit file is 5-5-5. The writer always stores 5-6-5.
    std::uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
    // 16 and 32 bits, full reading: each masked channel scaled to 0..255
    // (v * 255 / (2^n - 1)), rather than times 8 as the contract's 16-bit rule has it.
    bool scaledChannels = false;
    // The rows are stored top row first.
    bool topDown = false;
    // Full reading: the rows are run-length coded, RLE8 at 8 bits and RLE4 at 4.
    bool runLengths = false;
    // Pixels per metre; 0 means unset.
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;

    std::int32_t TableEntries() const { return IsIndexedDepth(depth) ? 1 << depth : 0; }
    std::int64_t RowBytes() const { return StoredRowBytes(width, depth); }
};

// Whether its pixels carry an alpha of their own: 32 bits keep their fourth byte as alpha,
// as the reader and the writer do, unless masks leave it out; 16 bits have one only under
// an alpha mask.
inline bool HasOwnAlpha(const BitmapFormat& format) {
    const bool masked = format.scaledChannels;
    return format.depth == 32 ? !masked || format.masks[3] != 0
                              : format.depth == 16 && masked && format.masks[3] != 0;
}

// The standard colour table of the format's depth (none above 8 bits).
void FillStandardTable(BitmapFormat& format);

}  // namespace zoro
