#include "bmp/header_checks.h"

#include <cstdio>

#include "image/bitmap_image.h"

namespace zoro {

HeaderProblem FindHeaderProblem(const InfoHeader& info) noexcept {
    if (info.biCompression == BI_RLE8) {
        return HeaderProblem::kRle8;
    }
    if (info.biCompression == BI_RLE4) {
        return HeaderProblem::kRle4;
    }
    if (info.biCompression > BI_BITFIELDS) {
        return HeaderProblem::kUnknownCompression;
    }
    if (info.biCompression == BI_BITFIELDS && info.biBitCount != 16) {
        return HeaderProblem::kBitFieldsDepth;
    }
    if (!IsSupportedDepth(info.biBitCount)) {
        return HeaderProblem::kUnsupportedDepth;
    }
    if (info.biWidth <= 0) {
        return HeaderProblem::kWidth;
    }
    if (info.biHeight <= 0) {
        return HeaderProblem::kHeight;
    }
    return HeaderProblem::kNone;
}

HeaderReason DescribeHeaderProblem(HeaderProblem problem, const InfoHeader& info) noexcept {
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
            std::snprintf(text, room,
                          "bit-field masks are only supported at 16 bits per pixel, not at %u",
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
            if (info.biHeight < 0) {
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
