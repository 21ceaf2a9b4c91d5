/*
 * Decides which rule of the BMP reader an info header breaks, and turns that rule into a sentence
 * for people. The contract's reading judges only the 40-byte fields, while the full reading judges
 * an InfoHeaderVariant by its kind, the masks it holds and its compression. The first check that
 * fails decides the result, so the order of the tests is the order the reader refuses in.
 * DescribeHeaderProblem must be given the same InfoHeader and Reading that found the problem,
 * since its text names those values and picks its wording by the reading.
 */
#include "bmp/header_checks.h"

#include <cstdint>
#include <cstdio>

#include "image/bitmap_image.h"

namespace zoro {

// The contract's checks run in this order and the first one that fails is returned; a full reading
// is passed on to the variant overload.
HeaderProblem FindHeaderProblem(const InfoHeader& info, Reading reading) noexcept {
    if (reading == Reading::kFull) {
        // The wrapped header's masks stay zero and a zero mask passes MasksContiguous, so this
        // path does not give kMaskGaps; MasksInside still follows the stored biSize.
        InfoHeaderVariant header;
        header.info = info;
        return FindHeaderProblem(header);
    }
    if (info.biCompression == BI_RLE8) {
        return HeaderProblem::kRle8;
    }
    if (info.biCompression == BI_RLE4) {
        return HeaderProblem::kRle4;
    }
    // Anything above 3 lands here, including 4, 5 and BI_ALPHABITFIELDS (6), so the contract names
    // none of those by kind.
    if (info.biCompression > BI_BITFIELDS) {
        return HeaderProblem::kUnknownCompression;
    }
    // Under the contract, bit fields at 32 bits are refused as well, while the full reading takes
    // them.
    if (info.biCompression == BI_BITFIELDS && info.biBitCount != 16) {
        return HeaderProblem::kBitFieldsDepth;
    }
    if (!IsSupportedDepth(info.biBitCount)) {
        return HeaderProblem::kUnsupportedDepth;
    }
    if (info.biWidth <= 0) {
        return HeaderProblem::kWidth;
    }
    // A negative (top row first) height is refused here; DescribeHeaderProblem words that case by
    // the reading.
    if (info.biHeight <= 0) {
        return HeaderProblem::kHeight;
    }
    return HeaderProblem::kNone;
}

namespace {

// Compressions as the kind of header names them; kNone for those the full reading takes.
HeaderProblem CompressionProblem(const InfoHeaderVariant& header) {
    // For example, a 16-byte OS/2 header has no masks inside, so compression 3 gives kHuffman,
    // while in a 64-byte one at 32 bits it falls through to bit fields.
    const std::uint32_t compression = header.info.biCompression;
    const std::uint16_t depth = header.info.biBitCount;
    // OS/2 gives 3 and 4 meanings of its own; a header that holds masks keeps bit fields
    // at 16 and 32 bits, as other readers take it.
    const bool fields = header.MasksInside() > 0 && (depth == 16 || depth == 32);
    // In an OS/2 header, compression 4 is RLE24 whatever the depth; the switch's JPEG case is
    // reached only by other kinds.
    if (header.Kind() == HeaderKind::kOs2 && (compression == 4 || (compression == 3 && !fields))) {
        return compression == 3 ? HeaderProblem::kHuffman : HeaderProblem::kRle24;
    }
    switch (compression) {
        case BI_RGB:
            return HeaderProblem::kNone;
        case BI_RLE8:
        case BI_RLE4:
            // RLE8 needs exactly 8 bits and RLE4 exactly 4; any other depth is refused before the
            // height is looked at.
            if (depth != (compression == BI_RLE8 ? 8 : 4)) {
                return HeaderProblem::kRleDepth;
            }
            // Run-length data stored top row first is refused.
            return header.info.biHeight < 0 ? HeaderProblem::kTopDownRle : HeaderProblem::kNone;
        case BI_BITFIELDS:
        case BI_ALPHABITFIELDS:
            return depth == 16 || depth == 32 ? HeaderProblem::kNone
                                              : HeaderProblem::kBitFieldsDepth;
        case 4:
            return HeaderProblem::kJpeg;
        case 5:
            return HeaderProblem::kPng;
        case 11:
        case 12:
        case 13:
            return HeaderProblem::kCmyk;
        default:
            return HeaderProblem::kUnknownCompression;
    }
}

}  // namespace

// The kind is tested first, because an unknown size means the header's other fields were not read.
HeaderProblem FindHeaderProblem(const InfoHeaderVariant& header) noexcept {
    const InfoHeader& info = header.info;
    if (header.Kind() == HeaderKind::kUnknown) {
        return HeaderProblem::kHeaderSize;
    }
    const HeaderProblem compression = CompressionProblem(header);
    if (compression != HeaderProblem::kNone) {
        return compression;
    }
    if (!IsSupportedDepth(info.biBitCount)) {
        return HeaderProblem::kUnsupportedDepth;
    }
    if (info.biWidth <= 0) {
        return HeaderProblem::kWidth;
    }
    // Any other negative height is taken as top row first; -2^31 is refused because its magnitude
    // does not fit in 32 bits.
    if (info.biHeight == 0 || info.biHeight == INT32_MIN) {
        return HeaderProblem::kHeight;
    }
    const bool masked =
        info.biCompression == BI_BITFIELDS || info.biCompression == BI_ALPHABITFIELDS;
    // Only masks held inside the header are judged here; masks that follow a 40-byte header are
    // not part of this record.
    if (masked && header.MasksInside() > 0 && !MasksContiguous(header.masks)) {
        return HeaderProblem::kMaskGaps;
    }
    return HeaderProblem::kNone;
}

// Shifts out the trailing zeros, after which a single run of ones plus one shares no bit with it:
// 0x00F0 becomes 0xF and 0xF & 0x10 is 0, but 0x0500 becomes 5 and 5 & 6 is 4. A zero mask passes,
// and so does 0xFFFFFFFF because adding one wraps it to 0.
bool MasksContiguous(const std::uint32_t masks[4]) noexcept {
    for (int i = 0; i < 4; ++i) {
        std::uint32_t mask = masks[i];
        while (mask != 0 && (mask & 1u) == 0) {
            mask >>= 1;
        }
        if ((mask & (mask + 1)) != 0) {
            return false;
        }
    }
    return true;
}

HeaderReason DescribeHeaderProblem(HeaderProblem problem, const InfoHeader& info,
                                   Reading reading) noexcept {
    // Value-initialised, so kNone returns an empty string; snprintf cuts any longer text to the 96
    // bytes and ends it with a null byte.
    HeaderReason reason{};
    char* text = reason.text;
    const std::size_t room = sizeof reason.text;
    switch (problem) {
        case HeaderProblem::kNone:
            break;
        case HeaderProblem::kRle8:
            std::snprintf(text, room, "RLE8 compression is not supported");
            break;
        case HeaderProblem::kRle4:
            std::snprintf(text, room, "RLE4 compression is not supported");
            break;
        case HeaderProblem::kUnknownCompression:
            std::snprintf(text, room, "compression %lu is not supported",
                          static_cast<unsigned long>(info.biCompression));
            break;
        case HeaderProblem::kBitFieldsDepth:
            // The wording follows the reading, because the contract takes bit fields only at 16
            // bits.
            std::snprintf(
                text, room,
                reading == Reading::kFull
                    ? "bit-field masks are only supported at 16 and 32 bits per "
                      "pixel, not at %u"
                    : "bit-field masks are only supported at 16 bits per pixel, not at %u",
                static_cast<unsigned>(info.biBitCount));
            break;
        case HeaderProblem::kUnsupportedDepth:
            std::snprintf(text, room,
                          "%u bits per pixel are not supported (only 1, 4, 8, 16, 24 and 32)",
                          static_cast<unsigned>(info.biBitCount));
            break;
        case HeaderProblem::kWidth:
            std::snprintf(text, room, "the width %ld is not positive",
                          static_cast<long>(info.biWidth));
            break;
        case HeaderProblem::kHeaderSize:
            std::snprintf(text, room,
                          "an info header of %lu bytes is not supported (12, 16 to 64, 108 or 124)",
                          static_cast<unsigned long>(info.biSize));
            break;
        case HeaderProblem::kRleDepth:
            std::snprintf(text, room, "%s compression needs %d bits per pixel, not %u",
                          info.biCompression == BI_RLE8 ? "RLE8" : "RLE4",
                          info.biCompression == BI_RLE8 ? 8 : 4,
                          static_cast<unsigned>(info.biBitCount));
            break;
        case HeaderProblem::kTopDownRle:
            std::snprintf(text, room,
                          "run-length compressed files stored top row first are not supported");
            break;
        case HeaderProblem::kJpeg:
            std::snprintf(text, room, "a JPEG image inside a BMP file is not supported");
            break;
        case HeaderProblem::kPng:
            std::snprintf(text, room, "a PNG image inside a BMP file is not supported");
            break;
        case HeaderProblem::kHuffman:
            std::snprintf(text, room, "OS/2 Huffman 1D compression is not supported");
            break;
        case HeaderProblem::kRle24:
            std::snprintf(text, room, "OS/2 RLE24 compression is not supported");
            break;
        case HeaderProblem::kCmyk:
            std::snprintf(text, room, "CMYK pixels (compression %lu) are not supported",
                          static_cast<unsigned long>(info.biCompression));
            break;
        case HeaderProblem::kMaskGaps:
            std::snprintf(text, room, "a bit-field mask is not one run of bits");
            break;
        case HeaderProblem::kHeight:
            // In the full reading the only negative height refused is -2^31; in the contract every
            // negative height is a file stored top row first.
            if (info.biHeight < 0 && reading == Reading::kFull) {
                std::snprintf(text, room, "the height %ld is out of range",
                              static_cast<long>(info.biHeight));
            } else if (info.biHeight < 0) {
                std::snprintf(text, room,
                              "files stored top row first (negative height) are not supported");
            } else {
                std::snprintf(text, room, "the height is 0");
            }
            break;
    }
    return reason;
}

}  // namespace zoro
