// Checks of reduced files against the whole-picture reduction.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "image/bitmap_image.h"
#include "support/reference_reduction.h"

namespace zoro {

// A file's pixels against the reference, alpha compared only where `alpha` says.
inline void ExpectFilePixels(const std::string& path, const ReferencePicture& want, bool alpha) {
    BitmapImage made;
    ASSERT_TRUE(made.LoadFromFile(path.c_str(), Reading::kFull)) << path;
    ASSERT_EQ(made.Width(), want.width);
    ASSERT_EQ(made.Height(), want.height);
    for (std::int32_t y = 0; y < want.height; ++y) {
        for (std::int32_t x = 0; x < want.width; ++x) {
            Pixel expected = want.pixels[static_cast<std::size_t>(y * want.width + x)];
            Pixel got = made.PixelAt(x, y);
            if (!alpha) {
                expected.alpha = got.alpha = 0;
            }
            EXPECT_EQ(got, expected) << path << " at " << x << "," << y;
        }
    }
}

}  // namespace zoro
