#include "bmp/file_preamble.h"

#include <algorithm>

#include "bmp/header_checks.h"
#include "image/bitmap_image.h"

namespace zoro {

namespace {

// Reads the colour table of a 1-, 4- or 8-bit file into the image's palette and returns
// the number of bytes between the table and the pixel data. A longer info header comes
// before the table; its tail is consumed only when there is a table to reach.
std::int64_t ReadColourTable(BitmapImage& image, std::uint32_t infoSize, std::int64_t offBits,
                             Stream* stream) {
    const std::int64_t tableStart =
        kFileHeaderBytes + std::max<std::int64_t>(infoSize, kInfoHeaderBytes);
    const std::int32_t fullTable = image.PaletteSize();
    const auto entries = static_cast<std::int32_t>(
        std::clamp<std::int64_t>((offBits - tableStart) / 4, 0, fullTable));
    if (entries > 0) {
        DropBytes(stream, tableStart - kFileHeaderBytes - kInfoHeaderBytes);
    }
    for (std::int32_t j = 0; j < entries; ++j) {
        // An entry the file does not hold in full keeps what the read leaves in it.
        Pixel entry = image.PaletteEntry(j);
        ReadChecked(&entry, sizeof entry, 1, stream);
        image.SetPaletteEntry(j, entry);
    }
    for (std::int32_t i = entries; i < fullTable; ++i) {
        image.SetPaletteEntry(i, kWhite);
    }
    return offBits - tableStart - 4 * std::int64_t{fullTable};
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

    const std::int64_t offBits = static_cast<std::int32_t>(fileHeader.bfOffBits);
    std::int64_t gapBytes = offBits - kFileHeaderBytes - kInfoHeaderBytes;
    if (IsIndexedDepth(layout.depth)) {
        gapBytes = ReadColourTable(image, info.biSize, offBits, stream);
    } else if (layout.depth == 16) {
        layout.colours = ReadMasks(info.biCompression, stream);
        gapBytes -= info.biCompression == BI_BITFIELDS ? 12 : 0;
    }
    layout.gapBytes = std::max<std::int64_t>(gapBytes, 0);
    return PreambleOutcome::kAccepted;
}

}  // namespace zoro
