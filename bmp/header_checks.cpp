#include "bmp/header_checks.h"

#include <cstdint>
#include <cstdio>

#include "image/bitmap_image.h"

namespace zoro {

namespace {

bool HasMasks(const InfoHeader& info, Reading reading) {
    return info.biCompression == BI_BITFIELDS ||
           (reading == Reading::kFull && info.biCompression == BI_ALPHABITFIELDS);
}

}  // namespace

HeaderProblem FindHeaderProblem(const InfoHeader& info, Reading reading) noexcept {
    const bool full = reading == Reading::kFull;
    if (info.biCompression == BI_RLE8) {
        return HeaderProblem::kRle8;
    }
    if (info.biCompression == BI_RLE4) {
        return HeaderProblem::kRle4;
    }
    if (info.biCompression > BI_BITFIELDS && !HasMasks(info, reading)) {
        return HeaderProblem::kUnknownCompression;
    }
    if (HasMasks(info, reading) && !(info.biBitCount == 16 || (full && info.biBitCount == 32))) {
        return HeaderProblem::kBitFieldsDepth;
    }
    if (!IsSupportedDepth(info.biBitCount)) {
        return HeaderProblem::kUnsupportedDepth;
    }
    if (info.biWidth <= 0) {
        return HeaderProblem::kWidth;
    }
    if (full ? info.biHeight == 0 || info.biHeight == INT32_MIN : info.biHeight <= 0) {
        return HeaderProblem::kHeight;
    }
    return HeaderProblem::kNone;
}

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
        case HeaderProblem::kHeight:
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
