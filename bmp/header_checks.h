// Which info headers the reader turns away, and why, in words for people. The reader and
// bmptool both ask here, so that the tool's reasons cannot drift from the reader's rules.
#pragma once

#include "bmp/header_records.h"
#include "image/bitmap_format.h"

namespace zoro {

enum class HeaderProblem {
    kNone,
    kRle8,
    kRle4,
    kUnknownCompression,
    kBitFieldsDepth,
    kUnsupportedDepth,
    kWidth,
    kHeight
};

// The first of the reader's rules that an info header breaks, in the order the reader
// tests them: compression (RLE8, RLE4, above 3, bit fields other than at 16 bits), then
// depth, then width > 0, then height > 0. The pixel limit of an image is not among them.
// The full reading differs in bit fields (also at 32 bits, also with alpha) and height
// (not 0, nor -2^31).
HeaderProblem FindHeaderProblem(const InfoHeader& info,
                                Reading reading = Reading::kContract) noexcept;

// One line, without a final full stop, naming the header's own values, e.g.
// "RLE8 compression is not supported"; empty for kNone.
struct HeaderReason {
    char text[96];
};
HeaderReason DescribeHeaderProblem(HeaderProblem problem, const InfoHeader& info,
                                   Reading reading = Reading::kContract) noexcept;

// Full reading: true when each of the four masks (red, green, blue, alpha) is one run of
// bits, or zero.
bool MasksContiguous(const std::uint32_t masks[4]) noexcept;

}  // namespace zoro
