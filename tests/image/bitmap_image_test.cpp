/*
 * Unit tests for BitmapImage and the helpers beside it. Paint fills an image so that each pixel's
 * value records its own position, which shows which pixel an accessor reached. PixelAt and
 * PixelValue clamp coordinates onto the image, StorePixel refuses positions outside it, and Resize
 * either turns every pixel white or changes nothing. Further tests fix the palette size for each
 * depth, IntegerPower's 32-bit wrapping, and how dots per inch become pixels per metre and back.
 */
#include "image/bitmap_image.h"

#include <gtest/gtest.h>

namespace zoro {
namespace {

// Blue carries x and green carries y, with red and alpha fixed, so a wrong pixel shows the
// coordinates it came from as long as images stay under 256 pixels a side.
Pixel Colour(int x, int y) {
    return Pixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 9};
}

// A w x h image whose pixel (x, y) is Colour(x, y).
void Paint(BitmapImage& image, int w, int h) {
    // ASSERT inside a void helper only returns from the helper, so the calling test goes on after
    // a failure here.
    ASSERT_TRUE(image.Resize(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ASSERT_TRUE(image.StorePixel(x, y, Colour(x, y)));
        }
    }
}

TEST(BitmapImage, DefaultIsOneWhitePixelAtDepth24) {
    BitmapImage image;
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Height(), 1);
    EXPECT_EQ(image.Depth(), 24);
    EXPECT_EQ(image.PaletteSize(), 1 << 24);
    EXPECT_FALSE(image.HasPalette());
    EXPECT_EQ(image.PixelValue(0, 0), kWhite);
    EXPECT_EQ(image.XPelsPerMeter(), 0);
    EXPECT_EQ(image.HorizontalDpi(), 96);
    // Reading the horizontal resolution of an unset field stores 3780 in it, so XPelsPerMeter goes
    // from 0 to 3780 between the two reads while the vertical field stays 0.
    EXPECT_EQ(image.XPelsPerMeter(), 3780);
    EXPECT_EQ(image.YPelsPerMeter(), 0);
}

TEST(BitmapImage, PixelAtClampsEachCoordinateOntoTheImage) {
    BitmapImage image;
    Paint(image, 4, 3);
    struct Case {
        int x, y, wantX, wantY;
    } cases[] = {
        {-1, -1, 0, 0},
        {4, 3, 3, 2},
        {7, -5, 3, 0},
        {-9, 2, 0, 2},
        {2, 1, 2, 1},
        {INT32_MAX, INT32_MIN, 3, 0},
        {INT32_MIN, INT32_MAX, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image.PixelValue(c.x, c.y), Colour(c.wantX, c.wantY)) << c.x << "," << c.y;
        // Comparing addresses shows that a clamped position refers to the very same stored pixel,
        // not just to one of equal value.
        EXPECT_EQ(&image.PixelAt(c.x, c.y), &image.PixelAt(c.wantX, c.wantY));
    }
}

TEST(BitmapImage, WritesThroughPixelAtChangeTheImage) {
    BitmapImage image;
    Paint(image, 3, 3);
    image.PixelAt(1, 2) = Pixel{1, 2, 3, 4};
    EXPECT_EQ(image.PixelValue(1, 2), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(image.PixelValue(2, 1), Colour(2, 1));
}

TEST(BitmapImage, StorePixelRefusesPositionsOutsideTheImage) {
    BitmapImage image;
    Paint(image, 3, 2);
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
        EXPECT_FALSE(image.StorePixel(x, y, Pixel{}));
    }
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(image.PixelValue(x, y), Colour(x, y));
        }
    }
}

// Depth 8, palette entry 5 and the resolution are set before painting, so the test can show that
// Resize leaves all three alone while every pixel turns white.
TEST(BitmapImage, ResizeFillsWhiteAndKeepsDepthPaletteAndResolution) {
    BitmapImage image;
    image.ChangeDepth(8);
    image.SetPaletteEntry(5, Pixel{1, 2, 3, 4});
    image.SetPelsPerMeter(100, 200);
    Paint(image, 5, 5);
    ASSERT_TRUE(image.Resize(3, 2));
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(image.PixelValue(x, y), kWhite);
        }
    }
    EXPECT_EQ(image.Depth(), 8);
    EXPECT_EQ(image.PaletteEntry(5), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(image.XPelsPerMeter(), 100);
    EXPECT_EQ(image.YPelsPerMeter(), 200);
}

TEST(BitmapImage, ResizeRefusalLeavesTheImageAsItWas) {
    struct Case {
        int w, h;
    } cases[] = {
        {0, 5},
        {5, -1},
        {0, 0},
        {INT32_MIN, 1},
        {1 << 15, (1 << 13) + 1},  // one row past the pixel limit
        {INT32_MAX, INT32_MAX},
    };
    // Each case starts from a freshly painted 4 x 3 image; 32768 x 8193 is one row of 32768 pixels
    // more than 2^28.
    for (const Case& c : cases) {
        BitmapImage image;
        Paint(image, 4, 3);
        EXPECT_FALSE(image.Resize(c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(image.Width(), 4);
        EXPECT_EQ(image.Height(), 3);
        EXPECT_EQ(image.PixelValue(3, 2), Colour(3, 2));
    }
}

TEST(BitmapImage, PaletteSizeFollowsTheDepth) {
    struct Case {
        int depth, size;
    } cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 65536}, {24, 1 << 24}, {32, 1 << 24}};
    // Depths up to 16 give 2 to the power of the depth; 24 and 32 both give 1 << 24.
    for (const Case& c : cases) {
        BitmapImage image;
        ASSERT_TRUE(image.ChangeDepth(c.depth));
        EXPECT_EQ(image.PaletteSize(), c.size) << c.depth;
    }
}

TEST(IntegerPower, WrapsInThirtyTwoBits) {
    struct Case {
        int base, exponent, want;
    } cases[] = {{3, 4, 81},         {5, -1, 1},  {0, 0, 1}, {0, 3, 0},           {2, 32, 0},
                 {2, 31, INT32_MIN}, {-2, 3, -8}, {7, 1, 7}, {3, 21, 1870418611}, {2, 24, 1 << 24}};
    // Results wrap modulo 2^32: 3^21 is 10460353203, which less 2 x 4294967296 leaves 1870418611,
    // and 2^31 lands on INT32_MIN; a negative exponent gives 1.
    for (const Case& c : cases) {
        EXPECT_EQ(IntegerPower(c.base, c.exponent), c.want) << c.base << "^" << c.exponent;
    }
}

TEST(Resolution, PassesThroughWholeDotsPerInch) {
    struct Case {
        int dpiIn, stored, dpiOut;
    } cases[] = {{96, 3779, 95}, {72, 2834, 71}, {300, 11811, 299}, {1, 39, 0}, {-10, -393, -9}};
    // The expected numbers fit truncation toward zero both ways at 0.0254 metres to the inch: 96
    // dpi is 3779.5 per metre, stored as 3779, which reads back as 95.99 and so 95; -10 gives
    // -393.7, stored as -393.
    for (const Case& c : cases) {
        BitmapImage image;
        image.SetResolutionDpi(c.dpiIn, c.dpiIn);
        EXPECT_EQ(image.XPelsPerMeter(), c.stored);
        EXPECT_EQ(image.YPelsPerMeter(), c.stored);
        EXPECT_EQ(image.HorizontalDpi(), c.dpiOut);
        EXPECT_EQ(image.VerticalDpi(), c.dpiOut);
    }
}

TEST(Resolution, UnsetFieldsReadAsNinetySixAndBecome3780) {
    BitmapImage image;
    // Zero is stored as given, and each first read of a resolution writes 3780 into its own field;
    // the order of the reads checks that one field's read leaves the other field alone.
    image.SetResolutionDpi(0, 0);
    EXPECT_EQ(image.XPelsPerMeter(), 0);
    EXPECT_EQ(image.VerticalDpi(), 96);
    EXPECT_EQ(image.YPelsPerMeter(), 3780);
    EXPECT_EQ(image.XPelsPerMeter(), 0);
    EXPECT_EQ(image.HorizontalDpi(), 96);
    EXPECT_EQ(image.XPelsPerMeter(), 3780);
}

TEST(Resolution, ExtremeDotsPerInchSaturateInsteadOfOverflowing) {
    BitmapImage image;
    // These extremes times about 39.37 lie beyond int32, so the stored values clamp to the type's
    // limits.
    image.SetResolutionDpi(INT32_MAX, INT32_MIN);
    EXPECT_EQ(image.XPelsPerMeter(), INT32_MAX);
    EXPECT_EQ(image.YPelsPerMeter(), INT32_MIN);
}

}  // namespace
}  // namespace zoro
