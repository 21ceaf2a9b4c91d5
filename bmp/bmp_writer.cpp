// SaveToFile: writes the image at its depth.
//
// What is written: the 14-byte file header, the 40-byte info header, then
//   1, 4, 8 bits   the whole colour table (2^depth entries) and each pixel as the index of
//                  its nearest table colour (the lowest index at the least distance)
//   16 bits        bit fields with the 5-6-5 masks, then each pixel as a 5-6-5 word
//   24 bits        blue, green, red
//   32 bits        blue, green, red, alpha
// Rows go bottom row first, padded with zeros to a multiple of 4 bytes. bfSize and
// biSizeImage are exact; the resolution is the image's, 3780 pixels per metre where unset.
//
// The platform's write stream puts the file in place only on a clean close, so any short
// write abandons it, leaves a file that was there as it was and reports failure.
#include "bmp/bmp_writer.h"

#include <cerrno>
#include <cstdint>
#include <utility>

#include "bmp/header_records.h"
#include "bmp/row_blocks.h"
#include "bmp/row_layouts.h"
#include "image/bitmap_image.h"
#include "image/nearest_colour.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace zoro {

namespace {

// The 5-6-5 layout written at 16 bits, as the three masks that declare it, written as
// they lie in memory.
constexpr std::uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};

std::int32_t OrDefaultResolution(std::int32_t pelsPerMeter) {
    return pelsPerMeter == 0 ? kDefaultPelsPerMeter : pelsPerMeter;
}

// The rows, bottom row first, a block at a time, with one nearest-colour finder for the
// whole image. False at the first row that cannot be written.
bool WriteRows(Stream* stream, const BitmapImage& image) {
    const std::int32_t width = image.Width();
    const std::int32_t depth = image.Depth();
    RowBlockWriter rows(stream, static_cast<std::size_t>(StoredRowBytes(width, depth)),
                        image.Height());
    NearestColourFinder nearest(image);
    if (!rows.Allocated()) {
        return false;
    }
    for (std::int32_t y = image.Height() - 1; y >= 0; --y) {
        std::uint8_t* bytes = rows.Next();
        if (bytes == nullptr) {
            return false;
        }
        const Pixel* row = &image.PixelAt(0, y);
        switch (depth) {
            case 1:
            case 4:
            case 8:
                PackNearestIndices(row, width, depth, nearest, bytes);
                break;
            case 16:
                PackWords565(row, width, bytes);
                break;
            case 24:
                PackBgr(row, width, bytes);
                break;
            default:
                PackBgra(row, width, bytes);
                break;
        }
    }
    return rows.Finish();
}

}  // namespace

bool WritePreamble(Stream* stream, const BitmapFormat& format) {
    const std::int32_t depth = format.depth;
    const std::int64_t tableBytes = IsIndexedDepth(depth) ? 4 * std::int64_t{format.TableEntries()}
                                    : depth == 16         ? std::int64_t{sizeof kMasks565}
                                                          : 0;
    const std::int64_t pixelBytes = format.RowBytes() * format.height;
    const std::int64_t pixelStart = kFileHeaderBytes + kInfoHeaderBytes + tableBytes;

    FileHeader fileHeader;
    fileHeader.bfSize = static_cast<std::uint32_t>(pixelStart + pixelBytes);
    fileHeader.bfOffBits = static_cast<std::uint32_t>(pixelStart);

    InfoHeader info;
    info.biSize = kInfoHeaderBytes;
    info.biWidth = format.width;
    info.biHeight = format.height;
    info.biBitCount = static_cast<std::uint16_t>(depth);
    info.biCompression = depth == 16 ? BI_BITFIELDS : BI_RGB;
    info.biSizeImage = static_cast<std::uint32_t>(pixelBytes);
    info.biXPelsPerMeter = OrDefaultResolution(format.xPelsPerMeter);
    info.biYPelsPerMeter = OrDefaultResolution(format.yPelsPerMeter);

    bool written = WriteFileHeader(fileHeader, stream) && WriteInfoHeader(info, stream);
    if (written && IsIndexedDepth(depth)) {
        const auto entries = static_cast<std::size_t>(format.TableEntries());
        written = WriteItems(format.table, sizeof format.table[0], entries, stream) == entries;
    }
    if (written && depth == 16) {
        written = WriteItems(kMasks565, sizeof kMasks565[0], 3, stream) == 3;
    }
    return written;
}

bool BitmapImage::SaveToFile(const char* path) {
    WriteError ignored;
    return SaveToFile(path, ignored);
}

bool BitmapImage::SaveToFile(const char* path, WriteError& error) {
    OwnedStream stream = Open(path, "wb", &error);
    if (stream == nullptr) {
        return false;
    }
    // A stream let go unclosed is abandoned, leaving whatever was there.
    if (!WritePreamble(stream.get(), format_) || !WriteRows(stream.get(), *this)) {
        error = FailureOf(stream.get());
        if (error.number == 0) {
            error = WriteError{FileStep::kWrite, ENOMEM};  // a block of rows could not be had
        }
        return false;
    }
    return Close(std::move(stream), &error);
}

}  // namespace zoro
