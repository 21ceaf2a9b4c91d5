#include "bmp/file_preamble.h"

#include <algorithm>

#include "bmp/header_checks.h"

namespace zoro {

namespace {

// Reads the colour table of a 1-, 4- or 8-bit file over the standard one: the entries the
// file holds, then white.
void ReadColourTable(BitmapFormat& format, const PreambleExtent& extent, Stream* stream) {
    SkipBytes(stream, static_cast<std::uint64_t>(extent.headerTail), nullptr, 0,
              Passing::kReadThrough);
    FillStandardTable(format);
    for (std::int32_t j = 0; j < extent.tableEntries; ++j) {
        // An entry the file does not hold in full keeps what the read leaves in it.
        ReadChecked(&format.table[j], sizeof format.table[j], 1, stream);
    }
    for (std::int32_t i = extent.tableEntries; i < format.TableEntries(); ++i) {
        format.table[i] = kWhite;
    }
}

// The masks of a 16-bit file that stores its own; without them the format's 5-5-5 stays.
// Each is stored in 32 bits, of which the high half is dropped.
void ReadMasks(BitmapFormat& format, Stream* stream) {
    for (std::uint16_t& mask : format.masks) {
        std::uint16_t highHalf = 0;
        ReadChecked(&mask, sizeof mask, 1, stream);
        ReadChecked(&highHalf, sizeof highHalf, 1, stream);
    }
}

}  // namespace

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

Preamble ReadPreamble(Stream* stream) {
    Preamble found;
    FileHeader fileHeader;
    bool headersWhole = ReadChecked(&fileHeader.bfType, sizeof fileHeader.bfType, 1, stream);
    if (fileHeader.bfType != kBmpMagic) {
        found.outcome = PreambleOutcome::kNotBitmap;
        return found;
    }
    headersWhole &= ReadFileHeaderAfterType(fileHeader, stream);
    InfoHeader info;
    headersWhole &= ReadInfoHeaderFields(info, stream);
    if (!headersWhole) {
        return found;
    }
    BitmapFormat& format = found.format;
    found.headersWhole = true;
    format.xPelsPerMeter = info.biXPelsPerMeter;
    format.yPelsPerMeter = info.biYPelsPerMeter;
    if (FindHeaderProblem(info) != HeaderProblem::kNone) {
        return found;
    }
    format.width = info.biWidth;
    format.height = info.biHeight;
    format.depth = info.biBitCount;

    const PreambleExtent extent = ExtentOf(fileHeader, info);
    if (IsIndexedDepth(format.depth)) {
        ReadColourTable(format, extent, stream);
    } else if (format.depth == 16 && info.biCompression != BI_RGB) {
        ReadMasks(format, stream);
    }
    found.gapBytes = extent.gapBytes;
    found.outcome = PreambleOutcome::kAccepted;
    return found;
}

}  // namespace zoro
