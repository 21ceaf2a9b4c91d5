// Pixels into the caller's memory in the byte order it asks for.
#pragma once

#include <cstdint>

#include "image/pixel.h"
#include "regions/region_request.h"

namespace zoro {

// `count` pixels into `bytes` in `layout`; alpha is the pixel's where `alpha` says the
// source has one, 255 otherwise.
void PackLayout(const Pixel* row, std::int32_t count, PixelLayout layout, bool alpha,
                std::uint8_t* bytes);

// `count` pixels stored as 24-bit BMP bytes (blue, green, red) into `bytes` in `layout`,
// alpha 255: what unpacking them and PackLayout give, without the pixels between.
void PackStoredBgr(const std::uint8_t* stored, std::int32_t count, PixelLayout layout,
                   std::uint8_t* bytes);

namespace portable {
// PackStoredBgr without the processor's byte shuffles, which the tests hold it to.
void PackStoredBgr(const std::uint8_t* stored, std::int32_t count, PixelLayout layout,
                   std::uint8_t* bytes);
}  // namespace portable

}  // namespace zoro
