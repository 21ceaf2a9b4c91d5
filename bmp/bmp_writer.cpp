// SaveToFile: writes the image at its depth. The platform's write stream puts the file in
// place only on a clean close, so any short write abandons it and reports failure.
#include "bmp/bmp_writer.h"

#include <cstdint>

#include "bmp/header_records.h"
#include "bmp/nearest_colour.h"
#include "bmp/row_blocks.h"
#include "bmp/row_layouts.h"
#include "export/byte_order.h"
#include "export/platform.h"
#include "image/bitmap_image.h"

namespace zoro {

namespace {

// The 5-6-5 layout written at 16 bits, as the three masks that declare it, written as
// they lie in memory.
constexpr std::uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};

std::int32_t OrDefaultResolution(std::int32_t pelsPerMeter) {
    return pelsPerMeter == 0 ? kDefaultPelsPerMeter : pelsPerMeter;
}

}  // namespace

bool WritePreamble(Stream* stream, std::int32_t depth, std::int32_t width, std::int32_t height,
                   std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter, const Pixel* palette) {
    const bool indexed = IsIndexedDepth(depth);
    const double rowBytes =
        Ceiling(static_cast<double>(depth) * 0.125 * static_cast<double>(width));
    std::int32_t rowPadding = 4 - static_cast<std::int32_t>(rowBytes) % 4;
    if (rowPadding == 4) {
        rowPadding = 0;
    }
    const double pixelBytes = (rowPadding + rowBytes) * static_cast<double>(height);
    const double tableBytes = indexed       ? static_cast<double>(IntegerPower(2, depth)) * 4.0
                              : depth == 16 ? 12.0
                                            : 0.0;

    FileHeader fileHeader;
    fileHeader.bfSize = static_cast<std::uint32_t>(tableBytes + pixelBytes + 54);
    fileHeader.bfReserved1 = 0;
    fileHeader.bfReserved2 = 0;
    fileHeader.bfOffBits = static_cast<std::uint32_t>(tableBytes + 54);

    InfoHeader info;
    info.biSize = kInfoHeaderBytes;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<std::uint16_t>(depth);
    info.biCompression = depth == 16 ? BI_BITFIELDS : BI_RGB;
    info.biSizeImage = static_cast<std::uint32_t>(pixelBytes);
    info.biXPelsPerMeter = OrDefaultResolution(xPelsPerMeter);
    info.biYPelsPerMeter = OrDefaultResolution(yPelsPerMeter);
    info.biClrUsed = 0;
    info.biClrImportant = 0;

    bool written = WriteFileHeader(fileHeader, stream) && WriteInfoHeader(info, stream);
    if (written && indexed) {
        const auto entries = static_cast<std::size_t>(IntegerPower(2, depth));
        written = WriteItems(palette, sizeof(Pixel), entries, stream) == entries;
    }
    if (written && depth == 16) {
        written = WriteItems(kMasks565, sizeof kMasks565[0], 3, stream) == 3;
    }
    return written;
}

bool BitmapImage::SaveToFile(const char* path) {
    if (!TypeSizesValid()) {
        return false;
    }
    Stream* stream = OpenStream(path, "wb");
    if (stream == nullptr) {
        return false;
    }

    if (IsIndexedDepth(depth_) && !hasPalette_) {
        hasPalette_ = true;
        FillStandardPalette();
    }
    bool written =
        WritePreamble(stream, depth_, width_, height_, xPelsPerMeter_, yPelsPerMeter_, palette_);

    // The encoders' work, with one nearest-colour finder for the whole image. Rows go out
    // a block at a time; the first row that cannot be written ends the loop.
    if (written) {
        RowBlockWriter rows(stream, static_cast<std::size_t>(StoredRowBytes(width_, depth_)),
                            height_);
        NearestColourFinder nearest(*this);
        written = rows.Allocated();
        for (std::int32_t y = height_ - 1; y >= 0 && written; --y) {
            std::uint8_t* bytes = rows.Next();
            written = bytes != nullptr;
            if (!written) {
                break;
            }
            switch (depth_) {
                case 1:
                case 4:
                case 8:
                    PackNearestIndices(Row(y), width_, depth_, nearest, bytes);
                    break;
                case 16:
                    PackWords565(Row(y), width_, bytes);
                    break;
                case 24:
                    PackBgr(Row(y), width_, bytes);
                    break;
                default:
                    PackBgra(Row(y), width_, bytes);
                    break;
            }
        }
        written = written && rows.Finish();
    }

    if (!written) {
        AbandonStream(stream);
        return false;
    }
    return CloseStream(stream);
}

}  // namespace zoro
