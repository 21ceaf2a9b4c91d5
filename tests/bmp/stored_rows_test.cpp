#include "bmp/stored_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap_image.h"
#include "support/bmp_bytes.h"
#include "support/temp_dir.h"

namespace zoro {
namespace {

struct Layout {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t offBits;
    std::int64_t firstByte;  // worked out by hand from the reader's rules
    std::int64_t rowBytes;
    std::uint32_t infoSize = 40;
};

// Pixel bytes in which every pixel differs from its neighbours in the row and in the
// next row, so that a row decoded from too few bytes, or from the wrong place, shows.
Bytes StoredRow(const Layout& layout, std::int32_t width, std::int32_t y) {
    Bytes row;
    for (std::int32_t x = 0; x < width; ++x) {
        const auto value = static_cast<std::uint32_t>(x + 2 * y + 1);
        switch (layout.bitCount) {
            case 16:
                // Both bytes change from pixel to pixel, so that a word cut by the end
                // of the file differs from the whole word.
                Put16(row, (static_cast<std::uint32_t>(y + 1) << 10) +
                               (static_cast<std::uint32_t>(x + 1) << 8) + value);
                break;
            case 24:
            case 32:
                row.insert(row.end(),
                           {static_cast<std::uint8_t>(value), 7, static_cast<std::uint8_t>(y + 1)});
                if (layout.bitCount == 32) {
                    row.push_back(0);
                }
                break;
            default:
                break;
        }
    }
    if (layout.bitCount <= 8) {
        // Indices 0 and 1 in turn along the row and from row to row.
        const std::int32_t perByte = 8 / layout.bitCount;
        row.assign(static_cast<std::size_t>((width + perByte - 1) / perByte), 0);
        for (std::int32_t x = 0; x < width; ++x) {
            if ((x + y) % 2 == 1) {
                const std::int32_t shift = 8 - layout.bitCount * (x % perByte + 1);
                row[static_cast<std::size_t>(x / perByte)] |= static_cast<std::uint8_t>(1 << shift);
            }
        }
    }
    row.resize(static_cast<std::size_t>(layout.rowBytes), 0);
    return row;
}

// Headers, then what lies between them and the pixels (two colours, or masks, then
// zeros), then the rows bottom row first.
Bytes Build(const Layout& layout, std::int32_t width, std::int32_t height) {
    BmpHeaders headers;
    headers.bitCount = layout.bitCount;
    headers.compression = layout.compression;
    headers.offBits = layout.offBits;
    headers.infoSize = layout.infoSize;
    headers.width = width;
    headers.height = height;
    Bytes file = headers.ToBytes();
    if (layout.bitCount <= 8) {
        file.resize(kFileHeaderBytes + std::max(layout.infoSize, kInfoHeaderBytes), 0);
        Append(file, {0, 0, 0, 0, 0, 0, 200, 0});
    } else if (layout.compression == BI_BITFIELDS) {
        for (std::uint32_t mask : {0x7C00u, 0x03E0u, 0x001Fu}) {
            Put32(file, mask);
        }
    }
    file.resize(static_cast<std::size_t>(layout.firstByte), 0);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        Append(file, StoredRow(layout, width, y));
    }
    return file;
}

StoredRows StoredRowsOfLayout(const Layout& layout, std::int32_t width, std::int32_t height) {
    FileHeader file;
    file.bfOffBits = layout.offBits;
    InfoHeader info;
    info.biBitCount = layout.bitCount;
    info.biCompression = layout.compression;
    info.biSize = layout.infoSize;
    info.biWidth = width;
    info.biHeight = height;
    return StoredRowsOf(file, info);
}

const Layout kLayouts[] = {
    {"24 bits", 24, 0, 54, 54, 12},
    {"24 bits, 6-byte gap", 24, 0, 60, 60, 12},
    {"24 bits, offset below the headers", 24, 0, 20, 54, 12},
    {"32 bits", 32, 0, 54, 54, 12},
    {"16 bits", 16, 0, 54, 54, 8},
    {"16 bits, 4-byte gap", 16, 0, 58, 58, 8},
    {"16 bits, masks", 16, 3, 66, 66, 8},
    {"16 bits, masks before a gap", 16, 3, 70, 70, 8},
    {"16 bits, masks read past the offset", 16, 3, 54, 66, 8},
    {"8 bits, full table", 8, 0, 54 + 1024, 54 + 1024, 4},
    {"8 bits, 16 entries", 8, 0, 118, 118, 4},
    {"8 bits, offset between entries", 8, 0, 120, 118, 4},
    {"8 bits, table and gap", 8, 0, 54 + 1024 + 10, 54 + 1024 + 10, 4},
    {"4 bits, 16 entries capped, gap", 4, 0, 128, 128, 4},
    {"4 bits, 3 entries", 4, 0, 66, 66, 4},
    {"1 bit", 1, 0, 62, 62, 4},
    // The table follows the whole info header: one entry, then nothing is skipped.
    {"8 bits, one entry after a 110-byte header", 8, 0, 130, 128, 4, 110},
};

TEST(StoredRows, FirstByteAndRowBytesFollowTheReader) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const StoredRows stored = StoredRowsOfLayout(layout, 3, 4);
        EXPECT_EQ(stored.firstByte, layout.firstByte);
        EXPECT_EQ(stored.rowBytes, layout.rowBytes);
        // 16-bit rows load word by word: three words, without the padding.
        EXPECT_EQ(stored.loadBytes, layout.bitCount == 16 ? 6 : layout.rowBytes);
        EXPECT_EQ(stored.rows, 4);
    }
}

// Cut at and just before every row boundary, a file loads exactly the rows RowsHeld
// counts: those bottom rows match the whole file's, the next one does not.
TEST(StoredRows, RowsHeldAreTheRowsTheReaderLoads) {
    TempDir dir;
    const std::string path = dir.File("cut.bmp");
    constexpr std::int32_t kWidth = 3;
    constexpr std::int32_t kHeight = 4;
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const Bytes whole = Build(layout, kWidth, kHeight);
        WriteBytes(path, whole);
        BitmapImage full;
        ASSERT_TRUE(full.LoadFromFile(path.c_str()));
        const StoredRows stored = StoredRowsOfLayout(layout, kWidth, kHeight);
        // The headers stay whole: a file cut inside them is turned away.
        for (std::int64_t cut = std::max<std::int64_t>(54, stored.firstByte - 1);
             cut <= static_cast<std::int64_t>(whole.size()); ++cut) {
            WriteBytes(path,
                       Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
            BitmapImage image;
            ASSERT_TRUE(image.LoadFromFile(path.c_str())) << cut;
            const std::int32_t held = RowsHeld(stored, cut);
            for (std::int32_t k = 0; k <= held && k < kHeight; ++k) {
                const std::int32_t y = kHeight - 1 - k;
                bool same = true;
                for (std::int32_t x = 0; x < kWidth; ++x) {
                    same = same && image.PixelValue(x, y) == full.PixelValue(x, y);
                }
                EXPECT_EQ(same, k < held) << "cut " << cut << ", row " << y;
            }
        }
    }
}

TEST(StoredRows, RowsHeldStaysWithinTheImage) {
    const StoredRows stored{100, 12, 10, 5};
    EXPECT_EQ(RowsHeld(stored, 0), 0);
    EXPECT_EQ(RowsHeld(stored, 109), 0);
    EXPECT_EQ(RowsHeld(stored, 110), 1);
    EXPECT_EQ(RowsHeld(stored, 121), 1);
    EXPECT_EQ(RowsHeld(stored, 122), 2);
    EXPECT_EQ(RowsHeld(stored, 160), 5);
    EXPECT_EQ(RowsHeld(stored, INT64_MAX), 5);
}

}  // namespace
}  // namespace zoro
