#include "bmp/file_preamble.h"

#include <algorithm>

#include "bmp/header_checks.h"
#include "image/bitmap_image.h"

namespace zoro {

namespace {

// Reads the colour table of a 1-, 4- or 8-bit file into the image's palette: the entries
// the file holds, then white.
void ReadColourTable(BitmapImage& image, const PreambleExtent& extent, Stream* stream) {
    DropBytes(stream, extent.headerTail);
    for (std::int32_t j = 0; j < extent.tableEntries; ++j) {
        // An entry the file does not hold in full keeps what the read leaves in it.
        Pixel entry = image.PaletteEntry(j);
        ReadChecked(&entry, sizeof entry, 1, stream);
        image.SetPaletteEntry(j, entry);
    }
    for (std::int32_t i = extent.tableEntries; i < image.PaletteSize(); ++i) {
        image.SetPaletteEntry(i, kWhite);
    }
}

// The masks of a 16-bit file: 5-5-5 unless the file stores its own. Each is stored in 32
// bits, of which the high half is dropped.
WordColours ReadMasks(std::uint32_t compression, Stream* stream) {
    std::uint16_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // red, green, blue
    if (compression != BI_RGB) {
        for (std::uint16_t& mask : masks) {
            std::uint16_t highHalf = 0;
            ReadChecked(&mask, sizeof mask, 1, stream);
            ReadChecked(&highHalf, sizeof highHalf, 1, stream);
        }
    }
    return WordColours(masks[0], masks[1], masks[2]);
}

}  // namespace

void UnpackStoredRow(const PixelDataLayout& layout, const IndexedRowUnpacker& indexed,
                     const std::uint8_t* bytes, std::int32_t phase, std::int32_t count,
                     Pixel* row) {
    switch (layout.depth) {
        case 16:
            layout.colours.Unpack(bytes, count, row);
            break;
        case 24:
            UnpackBgr(bytes, count, row, Alpha::kZero);
            break;
        case 32:
            UnpackBgra(bytes, count, row);
            break;
        default:
            indexed.Unpack(bytes, phase, count, row);
            break;
    }
}

PreambleExtent ExtentOf(const FileHeader& file, const InfoHeader& info) {
    PreambleExtent extent;
    const std::int64_t offBits = static_cast<std::int32_t>(file.bfOffBits);
    std::int64_t gapBytes = offBits - kFileHeaderBytes - kInfoHeaderBytes;
    if (IsIndexedDepth(info.biBitCount)) {
        // A longer info header comes before the table; its tail is consumed only when
        // there is a table to reach.
        const std::int64_t tableStart =
            kFileHeaderBytes + std::max<std::int64_t>(info.biSize, kInfoHeaderBytes);
        const std::int64_t fullTable = std::int64_t{1} << info.biBitCount;
        extent.tableEntries = static_cast<std::int32_t>(
            std::clamp<std::int64_t>((offBits - tableStart) / 4, 0, fullTable));
        extent.headerTail =
            extent.tableEntries > 0 ? tableStart - kFileHeaderBytes - kInfoHeaderBytes : 0;
        gapBytes = offBits - tableStart - 4 * fullTable;
    } else if (info.biBitCount == 16 && info.biCompression == BI_BITFIELDS) {
        extent.maskBytes = 12;
        gapBytes -= extent.maskBytes;
    }
    extent.gapBytes = std::max<std::int64_t>(gapBytes, 0);
    return extent;
}

void DropBytes(Stream* stream, std::int64_t count) {
    if (count <= 0 || EndOfStream(stream)) {
        return;
    }
    std::uint8_t scratch[4096];
    while (count > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof scratch));
        if (ReadItems(scratch, 1, piece, stream) < piece) {
            return;
        }
        count -= static_cast<std::int64_t>(piece);
    }
}

PreambleOutcome ReadPreamble(Stream* stream, BitmapImage& image, PixelDataLayout& layout) {
    FileHeader fileHeader;
    bool headersWhole = ReadChecked(&fileHeader.bfType, sizeof fileHeader.bfType, 1, stream);
    if (fileHeader.bfType != kBmpMagic) {
        return PreambleOutcome::kNotBitmap;
    }
    headersWhole &= ReadFileHeaderAfterType(fileHeader, stream);
    InfoHeader info;
    headersWhole &= ReadInfoHeaderFields(info, stream);
    if (!headersWhole) {
        return PreambleOutcome::kRejected;
    }
    image.SetPelsPerMeter(info.biXPelsPerMeter, info.biYPelsPerMeter);
    if (FindHeaderProblem(info) != HeaderProblem::kNone) {
        return PreambleOutcome::kRejected;
    }
    image.ChangeDepth(info.biBitCount);
    layout.width = info.biWidth;
    layout.height = info.biHeight;
    layout.depth = info.biBitCount;

    const PreambleExtent extent = ExtentOf(fileHeader, info);
    if (IsIndexedDepth(layout.depth)) {
        ReadColourTable(image, extent, stream);
    } else if (layout.depth == 16) {
        layout.colours = ReadMasks(info.biCompression, stream);
    }
    layout.gapBytes = extent.gapBytes;
    return PreambleOutcome::kAccepted;
}

}  // namespace zoro
