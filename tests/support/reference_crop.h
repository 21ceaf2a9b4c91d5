// The crop as it was first built: the whole source loaded, the rectangle sized and copied
// pixel by pixel through the clamped accessor, the result saved. The streaming crop must
// give the same file, byte for byte, for every source the reader can hold, by either
// reading.
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/bitmap_image.h"

namespace zoro {

inline void ReferenceCrop(const char* source, const char* destination, std::int32_t width,
                          std::int32_t height, std::int32_t left, std::int32_t top,
                          Reading reading = Reading::kContract) {
    BitmapImage sourceImage;
    BitmapImage outputImage;
    sourceImage.LoadFromFile(source, reading);
    const bool sized = outputImage.Resize(width, height);
    if (!sized && width >= 1 && height >= 1) {
        return;
    }
    auto clamped = [](std::int32_t origin, std::int32_t offset, std::int32_t size) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{origin} + offset, 0, size - 1));
    };
    for (std::int32_t x = 0; sized && x < width; ++x) {
        for (std::int32_t y = 0; y < height; ++y) {
            const Pixel from = sourceImage.PixelAt(clamped(left, x, sourceImage.Width()),
                                                   clamped(top, y, sourceImage.Height()));
            Pixel& to = outputImage.PixelAt(x, y);
            to = Pixel{from.blue, from.green, from.red, to.alpha};
        }
    }
    outputImage.SaveToFile(destination);
}

}  // namespace zoro
