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

// The masks of a file that stores its own; without them the format's 5-5-5 stays. Each is
// stored in 32 bits; the contract's reading drops the high half.
void ReadMasks(BitmapFormat& format, std::int64_t maskBytes, Reading reading, Stream* stream) {
    for (std::int64_t i = 0; i < maskBytes / 4; ++i) {
        std::uint32_t& mask = format.masks[i];
        ReadChecked(&mask, sizeof mask, 1, stream);
        if (reading == Reading::kContract) {
            mask &= 0xFFFF;
        }
    }
}

// Full reading: how many bytes of masks follow the 40-byte header. A header of 56 bytes or
// more holds the alpha mask too.
std::int64_t FullReadingMaskBytes(const InfoHeader& info) {
    if (info.biCompression == BI_ALPHABITFIELDS ||
        (info.biCompression == BI_BITFIELDS && info.biSize >= 56)) {
        return 16;
    }
    return info.biCompression == BI_BITFIELDS ? 12 : 0;
}

}  // namespace

PreambleExtent ExtentOf(const FileHeader& file, const InfoHeader& info, Reading reading) {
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
    } else if (reading == Reading::kFull) {
        extent.maskBytes = FullReadingMaskBytes(info);
        gapBytes -= extent.maskBytes;
    } else if (info.biBitCount == 16 && info.biCompression == BI_BITFIELDS) {
        extent.maskBytes = 12;
        gapBytes -= extent.maskBytes;
    }
    extent.gapBytes = std::max<std::int64_t>(gapBytes, 0);
    return extent;
}

Preamble ReadPreamble(Stream* stream, Reading reading) {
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
    if (FindHeaderProblem(info, reading) != HeaderProblem::kNone) {
        return found;
    }
    format.width = info.biWidth;
    format.topDown = info.biHeight < 0;
    format.height = format.topDown ? -info.biHeight : info.biHeight;
    format.depth = info.biBitCount;

    const PreambleExtent extent = ExtentOf(fileHeader, info, reading);
    // 32 bits without masks are blue, green, red and a fourth byte, as the contract reads.
    format.scaledChannels = reading == Reading::kFull &&
                            (format.depth == 16 || (format.depth == 32 && extent.maskBytes > 0));
    if (IsIndexedDepth(format.depth)) {
        ReadColourTable(format, extent, stream);
    } else if (extent.maskBytes > 0) {
        ReadMasks(format, extent.maskBytes, reading, stream);
        if (reading == Reading::kFull && !MasksContiguous(format.masks)) {
            return found;
        }
    }
    found.gapBytes = extent.gapBytes;
    found.outcome = PreambleOutcome::kAccepted;
    return found;
}

}  // namespace zoro
