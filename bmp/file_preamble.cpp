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

// Full reading: the bytes of masks after the header, which only a 40-byte one has.
std::int64_t MaskBytesAfter(const InfoHeaderVariant& header) {
    if (header.info.biSize != kInfoHeaderBytes) {
        return 0;
    }
    if (header.info.biCompression == BI_ALPHABITFIELDS) {
        return 16;
    }
    return header.info.biCompression == BI_BITFIELDS ? 12 : 0;
}

// Full reading: the table's entries over grey, so that an index past them is (i, i, i).
void ReadFullTable(BitmapFormat& format, const PreambleExtent& extent, Stream* stream) {
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        format.table[i] = Pixel{level, level, level, 0};
    }
    for (std::int32_t j = 0; j < extent.tableEntries; ++j) {
        ReadChecked(&format.table[j], static_cast<std::size_t>(extent.entryBytes), 1, stream);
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

PreambleExtent FullExtentOf(const FileHeader& file, const InfoHeaderVariant& header) {
    const InfoHeader& info = header.info;
    PreambleExtent extent;
    extent.headerBytes = info.biSize;
    extent.entryBytes = static_cast<std::int32_t>(header.TableEntryBytes());
    extent.maskBytes = MaskBytesAfter(header);
    const std::int64_t tableStart = kFileHeaderBytes + extent.headerBytes + extent.maskBytes;
    const std::int64_t offBits = static_cast<std::int32_t>(file.bfOffBits);
    if (IsIndexedDepth(info.biBitCount)) {
        const std::int64_t fullTable = std::int64_t{1} << info.biBitCount;
        const bool counted = header.Kind() != HeaderKind::kCore && info.biClrUsed > 0;
        const std::int64_t entries =
            counted ? std::min<std::int64_t>(info.biClrUsed, fullTable) : fullTable;
        const std::int64_t room =
            std::max<std::int64_t>(offBits - tableStart, 0) / extent.entryBytes;
        extent.tableEntries = static_cast<std::int32_t>(std::min(entries, room));
    }
    const std::int64_t rowsAfter =
        tableStart + std::int64_t{extent.entryBytes} * extent.tableEntries;
    extent.gapBytes = std::max<std::int64_t>(offBits - rowsAfter, 0);
    return extent;
}

namespace {

// Headers read whole: the resolution, the rule they break and, when none, size and depth.
bool TakeHeaders(const InfoHeader& info, HeaderProblem problem, Preamble& found) {
    BitmapFormat& format = found.format;
    found.headersWhole = true;
    format.xPelsPerMeter = info.biXPelsPerMeter;
    format.yPelsPerMeter = info.biYPelsPerMeter;
    found.problem = problem;
    if (problem != HeaderProblem::kNone) {
        return false;
    }
    format.width = info.biWidth;
    format.topDown = info.biHeight < 0;
    format.height = format.topDown ? -info.biHeight : info.biHeight;
    format.depth = info.biBitCount;
    return true;
}

// The full reading's preamble after the file header.
void ReadFullPreamble(const FileHeader& fileHeader, Stream* stream, Preamble& found) {
    InfoHeaderVariant& header = found.header;
    const bool whole = ReadInfoHeaderVariant(stream, header);
    const InfoHeader& info = header.info;
    if (header.Kind() == HeaderKind::kUnknown) {
        found.problem = HeaderProblem::kHeaderSize;
        return;
    }
    if (!whole || !TakeHeaders(info, FindHeaderProblem(header), found)) {
        return;
    }
    BitmapFormat& format = found.format;
    format.runLengths = info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4;
    const bool masked =
        info.biCompression == BI_BITFIELDS || info.biCompression == BI_ALPHABITFIELDS;
    // 32 bits without masks are blue, green, red and a fourth byte, as the contract reads.
    format.scaledChannels = format.depth == 16 || (format.depth == 32 && masked);

    const PreambleExtent extent = FullExtentOf(fileHeader, header);
    if (IsIndexedDepth(format.depth)) {
        ReadFullTable(format, extent, stream);
    } else if (masked && extent.maskBytes > 0) {
        ReadMasks(format, extent.maskBytes, Reading::kFull, stream);
    } else if (masked) {
        std::copy(header.masks, header.masks + 4, format.masks);
    }
    if (masked && !MasksContiguous(format.masks)) {
        found.problem = HeaderProblem::kMaskGaps;
        return;
    }
    found.gapBytes = extent.gapBytes;
    found.pixelStart = extent.PixelStart();
    found.outcome = PreambleOutcome::kAccepted;
}

}  // namespace

Preamble ReadPreamble(Stream* stream, Reading reading) {
    Preamble found;
    FileHeader& fileHeader = found.file;
    bool headersWhole = ReadChecked(&fileHeader.bfType, sizeof fileHeader.bfType, 1, stream);
    if (fileHeader.bfType != kBmpMagic) {
        found.outcome = PreambleOutcome::kNotBitmap;
        return found;
    }
    headersWhole &= ReadFileHeaderAfterType(fileHeader, stream);
    if (reading == Reading::kFull) {
        if (headersWhole) {
            ReadFullPreamble(fileHeader, stream, found);
        }
        return found;
    }
    InfoHeader& info = found.header.info;
    headersWhole &= ReadInfoHeaderFields(info, stream);
    if (!headersWhole || !TakeHeaders(info, FindHeaderProblem(info), found)) {
        return found;
    }
    BitmapFormat& format = found.format;

    const PreambleExtent extent = ExtentOf(fileHeader, info);
    if (IsIndexedDepth(format.depth)) {
        ReadColourTable(format, extent, stream);
    } else if (extent.maskBytes > 0) {
        ReadMasks(format, extent.maskBytes, reading, stream);
    }
    found.gapBytes = extent.gapBytes;
    found.pixelStart = extent.PixelStart();
    found.outcome = PreambleOutcome::kAccepted;
    return found;
}

bool ReadingsAgree(const Preamble& contract, const Preamble& full) noexcept {
    const BitmapFormat& a = contract.format;
    const BitmapFormat& b = full.format;
    const bool taken = contract.outcome == PreambleOutcome::kAccepted &&
                       full.outcome == PreambleOutcome::kAccepted;
    return taken && contract.pixelStart == full.pixelStart && a.depth != 16 && a.depth == b.depth &&
           a.width == b.width && a.height == b.height && a.topDown == b.topDown &&
           a.runLengths == b.runLengths &&
           std::equal(a.table, a.table + a.TableEntries(), b.table,
                      [](const Pixel& x, const Pixel& y) {
                          return x.blue == y.blue && x.green == y.green && x.red == y.red;
                      });
}

}  // namespace zoro
