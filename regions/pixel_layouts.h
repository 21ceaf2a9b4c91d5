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

}  // namespace zoro
