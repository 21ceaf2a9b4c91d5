#include "regions/pixel_layouts.h"

#include <cstring>

#include "bmp/row_layouts.h"

namespace zoro {

void PackLayout(const Pixel* row, std::int32_t count, PixelLayout layout, bool alpha,
                std::uint8_t* bytes) {
    switch (layout) {
        case PixelLayout::kBgr:
            PackBgr(row, count, bytes);
            return;
        case PixelLayout::kBgra:
            PackBgra(row, count, bytes);
            if (!alpha) {
                for (std::int32_t x = 0; x < count; ++x) {
                    bytes[4 * x + 3] = 255;
                }
            }
            return;
        case PixelLayout::kRgb:
        case PixelLayout::kRgba: {
            const std::int32_t step = layout == PixelLayout::kRgb ? 3 : 4;
            for (std::int32_t x = 0; x < count; ++x, bytes += step) {
                bytes[0] = row[x].red;
                bytes[1] = row[x].green;
                bytes[2] = row[x].blue;
                if (step == 4) {
                    bytes[3] = alpha ? row[x].alpha : 255;
                }
            }
            return;
        }
    }
}

}  // namespace zoro
