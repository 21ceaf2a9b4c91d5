// The ten row codecs: one image row to and from the bytes a BMP file stores it in.
#include <cstdint>

#include "bmp/row_layouts.h"
#include "image/bitmap_image.h"
#include "image/nearest_colour.h"

namespace zoro {

namespace {

// A codec runs only on a row of the image and a buffer that holds the row's pixel bytes.
bool CodecMayRun(const void* buffer, std::int32_t bufferSize, std::int32_t row, std::int32_t width,
                 std::int32_t height, std::int32_t bitsPerPixel) {
    // Compared in 64 bits so the product cannot overflow. At 1 bit, width 9 passes with 2 bytes
    // (16 ≥ 9) and fails with 1 (8 < 9); a null buffer or a row outside 0 to height-1 also fails.
    return buffer != nullptr && row >= 0 && row < height &&
           std::int64_t{8} * bufferSize >= std::int64_t{bitsPerPixel} * width;
}

}  // namespace

// Each decoder leaves the image untouched when CodecMayRun fails, and otherwise overwrites every
// pixel of image row `row`.
bool BitmapImage::DecodeRow1(const std::uint8_t* buffer, std::int32_t bufferSize,
                             std::int32_t row) {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 1)) {
        return false;
    }
    // Phase 0: the row starts at the most significant bits of the buffer's first byte.
    IndexedRowUnpacker(format_, 1).Unpack(buffer, 0, format_.width, Row(row));
    return true;
}

bool BitmapImage::DecodeRow4(const std::uint8_t* buffer, std::int32_t bufferSize,
                             std::int32_t row) {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 4)) {
        return false;
    }
    IndexedRowUnpacker(format_, 4).Unpack(buffer, 0, format_.width, Row(row));
    return true;
}

bool BitmapImage::DecodeRow8(const std::uint8_t* buffer, std::int32_t bufferSize,
                             std::int32_t row) {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 8)) {
        return false;
    }
    // An index past the format's table decodes as white, since the unpacker's 256-entry palette is
    // filled that way.
    IndexedRowUnpacker(format_, 8).Unpack(buffer, 0, format_.width, Row(row));
    return true;
}

bool BitmapImage::DecodeRow24(const std::uint8_t* buffer, std::int32_t bufferSize,
                              std::int32_t row) {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 24)) {
        return false;
    }
    // Keeps the alpha already in the image row, since a stored 24-bit pixel has none.
    UnpackBgr(buffer, format_.width, Row(row), Alpha::kKeep);
    return true;
}

bool BitmapImage::DecodeRow32(const std::uint8_t* buffer, std::int32_t bufferSize,
                              std::int32_t row) {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 32)) {
        return false;
    }
    // The fourth stored byte becomes the pixel's alpha, copied byte for byte.
    UnpackBgra(buffer, format_.width, Row(row));
    return true;
}

bool BitmapImage::EncodeRow1(std::uint8_t* buffer, std::int32_t bufferSize,
                             std::int32_t row) const {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 1)) {
        return false;
    }
    // Built from this image for each encoded row; the one finder serves every pixel of the row.
    NearestColourFinder nearest(*this);
    // Eight indices to a byte, the first pixel in the top bit.
    PackNearestIndices(Row(row), format_.width, 1, nearest, buffer);
    return true;
}

bool BitmapImage::EncodeRow4(std::uint8_t* buffer, std::int32_t bufferSize,
                             std::int32_t row) const {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 4)) {
        return false;
    }
    NearestColourFinder nearest(*this);
    // Two indices to a byte, the first in the high half.
    PackNearestIndices(Row(row), format_.width, 4, nearest, buffer);
    return true;
}

bool BitmapImage::EncodeRow8(std::uint8_t* buffer, std::int32_t bufferSize,
                             std::int32_t row) const {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 8)) {
        return false;
    }
    NearestColourFinder nearest(*this);
    // One index per byte, with no packing.
    PackNearestIndices(Row(row), format_.width, 8, nearest, buffer);
    return true;
}

bool BitmapImage::EncodeRow24(std::uint8_t* buffer, std::int32_t bufferSize,
                              std::int32_t row) const {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 24)) {
        return false;
    }
    // Writes blue, green and red for each pixel; the image's alpha is not stored.
    PackBgr(Row(row), format_.width, buffer);
    return true;
}

bool BitmapImage::EncodeRow32(std::uint8_t* buffer, std::int32_t bufferSize,
                              std::int32_t row) const {
    if (!CodecMayRun(buffer, bufferSize, row, format_.width, format_.height, 32)) {
        return false;
    }
    // Copies all four bytes of each pixel, alpha included.
    PackBgra(Row(row), format_.width, buffer);
    return true;
}

}  // namespace zoro
