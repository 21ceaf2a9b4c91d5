// Small images for tests: painted from a colour function, or with pixels that all differ
// at a given depth for the codecs, the reader and the writer; and their pixels as one
// row-major list.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "image/bitmap_image.h"

namespace zoro {

// Makes `image` width x height with pixel (x, y) set to colour(x, y), written straight
// into its pixels.
template <typename ColourOf, typename = std::enable_if_t<std::is_invocable_v<ColourOf, int, int>>>
void Paint(BitmapImage& image, int width, int height, ColourOf colour) {
    ASSERT_TRUE(image.Resize(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.PixelAt(x, y) = colour(x, y);
        }
    }
}

// A colour of its own for each position, never white and with a varying alpha.
inline Pixel Varied(std::int32_t x, std::int32_t y) {
    return Pixel{static_cast<std::uint8_t>(x * 37 + y * 3), static_cast<std::uint8_t>(x * 11 + 5),
                 static_cast<std::uint8_t>(y * 53 + x), static_cast<std::uint8_t>(x + 100)};
}

// Makes the image width x height at `depth` with Varied pixels, all four bytes of each.
inline void Paint(BitmapImage& image, std::int32_t depth, std::int32_t width, std::int32_t height) {
    ASSERT_TRUE(image.ChangeDepth(depth));
    ASSERT_TRUE(image.Resize(width, height));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            image.StorePixel(x, y, Varied(x, y));
        }
    }
}

// Makes the image width x height at `depth` with random pixels, all four bytes of each, so
// that a pixel taken from the wrong place shows.
inline void PaintNoisy(BitmapImage& image, std::int32_t depth, std::int32_t width,
                       std::int32_t height) {
    ASSERT_TRUE(image.ChangeDepth(depth));
    ASSERT_TRUE(image.Resize(width, height));
    std::mt19937 random(static_cast<std::uint32_t>(width * 7919 + height * 31 + depth));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const auto v = static_cast<std::uint32_t>(random());
            image.StorePixel(
                x, y,
                Pixel{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                      static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
        }
    }
}

inline std::vector<Pixel> Pixels(const BitmapImage& image) {
    std::vector<Pixel> pixels;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            pixels.push_back(image.PixelAt(x, y));
        }
    }
    return pixels;
}

}  // namespace zoro
