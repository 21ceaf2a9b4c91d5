// Which info headers the reader turns away, and why, in words for people. The reader and
// bmptool both ask here, so that the tool's reasons cannot drift from the reader's rules.
#pragma once

#include "bmp/header_records.h"
#include "bmp/info_header_variants.h"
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
    kHeight,
    // The full reading's own.
    kHeaderSize,
    kRleDepth,
    kTopDownRle,
    kJpeg,
    kPng,
    kHuffman,
    kRle24,
    kCmyk,
    kMaskGaps,  // found once the masks are read
};

// The first of the reader's rules that an info header breaks, in the order the reader
// tests them: compression (RLE8, RLE4, above 3, bit fields other than at 16 bits), then
// depth, then width > 0, then height > 0. The pixel limit of an image is not among them.
// The full reading judges `info` as a header of its biSize without masks inside.
HeaderProblem FindHeaderProblem(const InfoHeader& info,
                                Reading reading = Reading::kContract) noexcept;

// The full reading's rules, in this order: the header's size; compression, as the header's
// kind names it (RLE8 at 8 bits and RLE4 at 4, stored bottom row first; bit fields at 16
// and 32 bits; JPEG, PNG, CMYK and OS/2's Huffman 1D and RLE24 refused); depth; width > 0;
// height not 0 nor -2^31. Masks held inside the header must each be one run of bits.
HeaderProblem FindHeaderProblem(const InfoHeaderVariant& header) noexcept;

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
