// The full reading: what it takes beside the contract's rules (rows stored top row first,
// bit-field masks at 16 and 32 bits with alpha), the channels scaled to 0..255, and what
// it still turns away. The contract's own behaviour is tested in bmp_reader_test.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp/header_checks.h"
#include "image/bitmap_image.h"
#include "support/bmp_bytes.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

// Each Load writes the bytes to a file of its own, named from the running count files_, so one
// test can load several byte strings side by side without one overwriting another; the reading
// defaults to the full one.
class FullReading : public ::testing::Test {
  protected:
    bool Load(const Bytes& bytes, BitmapImage& image, Reading reading = Reading::kFull) {
        const std::string path = dir_.File("in-" + std::to_string(files_++) + ".bmp");
        WriteBytes(path, bytes);
        return image.LoadFromFile(path.c_str(), reading);
    }

    TempDir dir_;
    int files_ = 0;
};

// Headers alone of a `depth`-bit file 1024 pixels wide and `height` high.
Bytes Headers(std::uint16_t depth, std::int32_t height) {
    // Only the file and info headers are returned, with no palette or rows; the width is fixed at
    // 1024, so a height of -(1 << 20) asks for 1024 × 1048576 = 2^30 pixels.
    BmpHeaders headers;
    headers.width = 1024;
    headers.height = height;
    headers.bitCount = depth;
    return headers.ToBytes();
}

// One pixel stored as a `depth`-bit word under `masks`.
Bytes MaskedPixel(std::uint16_t depth, std::uint32_t compression, std::vector<std::uint32_t> masks,
                  std::uint32_t word) {
    BmpLayout layout;
    layout.depth = depth;
    layout.compression = compression;
    layout.masks = std::move(masks);
    // Put32 appends four bytes of the word and the resize keeps the first depth / 8 of them, so a
    // 16-bit case stores two bytes and a 24-bit one three.
    Bytes row;
    Put32(row, word);
    row.resize(depth / 8u);
    layout.rows = {row};
    return BuildBmp(layout);
}

TEST_F(FullReading, RowsStoredTopRowFirstGiveTheSamePictureAtEveryDepth) {
    for (std::int32_t depth : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(std::to_string(depth) + " bits");
        BitmapImage picture;
        Paint(picture, depth, 5, 3);
        const std::string path = dir_.File("bottom-up.bmp");
        ASSERT_TRUE(picture.SaveToFile(path.c_str()));
        const Bytes bottomUp = ReadBytes(path);

        // The same bottom-up bytes are loaded three ways: whole under the full reading, flipped to
        // top-down under the full reading, and under the contract, which must refuse the flipped
        // copy at the end of the loop.
        BitmapImage full, topDown, contract;
        ASSERT_TRUE(Load(bottomUp, full));
        ASSERT_TRUE(Load(TopDown(bottomUp), topDown));
        ASSERT_TRUE(Load(bottomUp, contract, Reading::kContract));
        EXPECT_EQ(Pixels(topDown), Pixels(full));
        EXPECT_EQ(topDown.Depth(), depth);
        EXPECT_EQ(topDown.Height(), 3);
        // Only the 16-bit colours differ between the readings.
        if (depth != 16) {
            EXPECT_EQ(Pixels(full), Pixels(contract));
        }
        BitmapImage refused;
        EXPECT_FALSE(Load(TopDown(bottomUp), refused, Reading::kContract));
    }
}

// Each masked channel is scaled as value × 255 / maximum, rounded down: with 5 bits, green level 8
// gives 2040 / 31 = 65 and red level 4 gives 1020 / 31 = 32, and in the 10-10-10-2 case green 512
// gives 130560 / 1023 = 127 and alpha 2 gives 510 / 3 = 170.
TEST_F(FullReading, MaskedChannelsAreScaledToTheWholeRange) {
    constexpr std::uint32_t kRgb = 0, kFields = 3, kAlphaFields = 6;
    struct Case {
        const char* what;
        std::uint16_t depth;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;
        std::uint32_t word;
        // Alpha stays 0 wherever no alpha mask is given, as with the top byte 0x7F that the 8-8-8
        // case leaves unmasked.
        Pixel expected;  // blue, green, red, alpha
    } cases[] = {
        {"5-5-5 without masks, white", 16, kRgb, {}, 0x7FFF, {255, 255, 255, 0}},
        {"5-bit levels 4, 8 and 31", 16, kRgb, {}, (4u << 10) | (8u << 5) | 31u, {255, 65, 32, 0}},
        {"5-6-5", 16, kFields, {0xF800, 0x07E0, 0x001F}, 0x0821, {8, 4, 8, 0}},
        {"4-4-4-4 with alpha",
         16,
         kAlphaFields,
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         0x8F0F,
         {255, 0, 255, 136}},
        {"8-8-8 at 32 bits, no alpha",
         32,
         kFields,
         {0xFF0000, 0xFF00, 0xFF},
         0x7F102030,
         {0x30, 0x20, 0x10, 0}},
        {"10-10-10-2",
         32,
         kAlphaFields,
         {0x3FF00000, 0x000FFC00, 0x3FF, 0xC0000000},
         (2u << 30) | (1023u << 20) | (512u << 10) | 1u,
         {0, 127, 255, 170}},
        {"a channel without a mask is 0",
         32,
         kFields,
         {0, 0xFF00, 0xFF},
         0xFFFFFFFF,
         {255, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapImage image;
        ASSERT_TRUE(Load(MaskedPixel(c.depth, c.compression, c.masks, c.word), image));
        EXPECT_EQ(image.Depth(), c.depth);
        EXPECT_EQ(image.PixelValue(0, 0), c.expected);
    }
}

// A header of 52 bytes or more holds the masks, one of 56 or more the alpha mask too, and
// the rows start at the offset, or after the header where the offset points inside it.
TEST_F(FullReading, MasksInLongerHeadersAndTheRowsAfterThem) {
    struct Case {
        const char* what;
        std::uint32_t infoSize;
        std::uint32_t offBits;
        std::uint32_t dataOffset;
        Pixel expected;
    } cases[] = {
        {"52-byte header: no alpha mask", 52, 66, 66, {0x30, 0x20, 0x10, 0}},
        {"56-byte header: the alpha mask", 56, 70, 70, {0x30, 0x20, 0x10, 0x40}},
        {"108-byte header", 108, 122, 122, {0x30, 0x20, 0x10, 0x40}},
        {"124-byte header and a gap", 124, 150, 150, {0x30, 0x20, 0x10, 0x40}},
        {"an offset inside the masks", 56, 60, 70, {0x30, 0x20, 0x10, 0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpHeaders headers;
        headers.infoSize = c.infoSize;
        headers.bitCount = 32;
        headers.compression = 3;
        headers.offBits = c.offBits;
        Bytes bytes = headers.ToBytes();
        // The four masks follow the headers in the order red, green, blue, alpha, each picking one
        // byte of the pixel word 0x40102030, so the expected pixel is blue 0x30, green 0x20, red
        // 0x10, and alpha 0x40 only where the header is long enough to hold the alpha mask.
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
            Put32(bytes, mask);
        }
        // The resize puts the pixel word exactly at dataOffset, either filling the gap after the
        // masks with 0xCC or dropping whatever was written beyond that offset.
        bytes.resize(c.dataOffset, 0xCC);
        Put32(bytes, 0x40102030);
        BitmapImage image;
        ASSERT_TRUE(Load(bytes, image));
        EXPECT_EQ(image.PixelValue(0, 0), c.expected);
    }
}

// A refused load leaves the image reset to width 1 and depth 1; where a reason is given, it must
// be the text the header checks give for the full reading, which names 32 bits beside 16 for bit
// fields and the depth RLE8 needs.
TEST_F(FullReading, WhatItStillTurnsAwayGivesTheResetAndAReason) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;  // from the header checks; empty where the masks decide
    } cases[] = {
        {"masks with a gap", MaskedPixel(32, 3, {0xF0F00000, 0xFF00, 0xFF}, 0), ""},
        {"bit fields at 24 bits", MaskedPixel(24, 3, {0xFF0000, 0xFF00, 0xFF}, 0),
         "bit-field masks are only supported at 16 and 32 bits per pixel, not at 24"},
        {"run-length compression at 24 bits", MaskedPixel(24, 1, {}, 0),
         "RLE8 compression needs 8 bits per pixel, not 24"},
        {"JPEG inside", MaskedPixel(24, 4, {}, 0),
         "a JPEG image inside a BMP file is not supported"},
        {"a compression of its own", MaskedPixel(24, 9, {}, 0), "compression 9 is not supported"},
        {"a height of 0", Headers(24, 0), "the height is 0"},
        {"the lowest height", Headers(24, INT32_MIN), "the height -2147483648 is out of range"},
        {"more pixels than an image holds, top-down", Headers(24, -(1 << 20)), ""},
    };
    // The lowest height is out of range because its magnitude does not fit in a positive 32-bit
    // int.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapImage image;
        EXPECT_FALSE(Load(c.bytes, image));
        EXPECT_EQ(image.Width(), 1);
        EXPECT_EQ(image.Depth(), 1);
        if (c.reason[0] != '\0') {
            // The checked fields are read back from the file's own bytes at their standard
            // offsets: the info header size at 14, width at 18, height at 22, bit count at 28 and
            // compression at 30.
            InfoHeader info;
            info.biSize = Get32(c.bytes, 14);
            info.biBitCount = static_cast<std::uint16_t>(Get16(c.bytes, 28));
            info.biCompression = Get32(c.bytes, 30);
            info.biWidth = static_cast<std::int32_t>(Get32(c.bytes, 18));
            info.biHeight = static_cast<std::int32_t>(Get32(c.bytes, 22));
            const HeaderProblem problem = FindHeaderProblem(info, Reading::kFull);
            EXPECT_STREQ(DescribeHeaderProblem(problem, info, Reading::kFull).text, c.reason);
        }
    }
}

// Rows a cut file does not hold whole are white, whichever way it is stored and at every
// depth; the contract's last-word rule for 16 bits is its own.
TEST_F(FullReading, RowsACutFileDoesNotHoldAreWhite) {
    for (std::int32_t depth : {1, 4, 8, 16, 24, 32}) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(depth) + (topDown ? " bits, top-down" : " bits"));
            BitmapImage picture;
            Paint(picture, depth, 4, 3);
            const std::string path = dir_.File("whole.bmp");
            ASSERT_TRUE(picture.SaveToFile(path.c_str()));
            Bytes bytes = ReadBytes(path);
            if (topDown) {
                bytes = TopDown(bytes);
            }
            BitmapImage whole;
            ASSERT_TRUE(Load(bytes, whole));
            // The first stored row whole, the second cut inside.
            const auto rowBytes = static_cast<std::size_t>(PaddedRowBytes(4, depth));
            // The file is cut one padded row and three bytes past the pixel offset read from byte
            // 10, so the first stored row is whole and the second is cut three bytes in, at every
            // depth.
            bytes.resize(Get32(bytes, 10) + rowBytes + 3);
            BitmapImage cut;
            ASSERT_TRUE(Load(bytes, cut));
            // The first stored row is the bottom one, y 2, in a bottom-up file and the top one, y
            // 0, in a top-down file; every other row, including the one partly present, must come
            // out white.
            const std::int32_t kept = topDown ? 0 : 2;
            for (std::int32_t y = 0; y < 3; ++y) {
                for (std::int32_t x = 0; x < 4; ++x) {
                    EXPECT_EQ(cut.PixelValue(x, y), y == kept ? whole.PixelValue(x, y) : kWhite)
                        << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zoro
