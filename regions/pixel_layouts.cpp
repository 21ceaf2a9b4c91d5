/*
 * Packs pixel rows into the caller's byte order, either from decoded Pixels (PackLayout) or
 * straight from stored 24-bit blue, green, red bytes (PackStoredBgr). The stored path runs the
 * portable loop. When ZORO_BYTE_SHUFFLE is defined and ByteShuffle() is true, an SSSE3 step first
 * packs most pixels of the RGB layout and leaves the tail to that loop. Alpha is the pixel's only
 * where the caller says the source has one, 255 otherwise.
 */
#include "regions/pixel_layouts.h"

#include <cstring>

#include "bmp/row_layouts.h"

#ifdef ZORO_BYTE_SHUFFLE
#include <immintrin.h>
#endif

namespace zoro {

void PackLayout(const Pixel* row, std::int32_t count, PixelLayout layout, bool alpha,
                std::uint8_t* bytes) {
    switch (layout) {
        case PixelLayout::kBgr:
            PackBgr(row, count, bytes);
            return;
        case PixelLayout::kBgra:
            PackBgra(row, count, bytes);
            // PackBgra copies each pixel's alpha, so without a source alpha it is overwritten with
            // 255 afterwards.
            if (!alpha) {
                for (std::int32_t x = 0; x < count; ++x) {
                    bytes[4 * x + 3] = 255;
                }
            }
            return;
        case PixelLayout::kRgb:
        case PixelLayout::kRgba: {
            // Both RGB layouts reverse the blue-first order; step is the output bytes per pixel.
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

namespace portable {

void PackStoredBgr(const std::uint8_t* stored, std::int32_t count, PixelLayout layout,
                   std::uint8_t* bytes) {
    const auto n = static_cast<std::size_t>(count);
    // Stored bytes are already blue, green, red, so BGR output is a plain copy.
    if (layout == PixelLayout::kBgr) {
        std::memcpy(bytes, stored, 3 * n);
        return;
    }
    const bool rgb = layout == PixelLayout::kRgb || layout == PixelLayout::kRgba;
    const std::size_t step = layout == PixelLayout::kRgb ? 3 : 4;
    for (std::size_t x = 0; x < n; ++x, stored += 3, bytes += step) {
        // Bytes 0 and 2 swap only for kRgb and kRgba; kBgra keeps the stored order and just gains
        // alpha.
        bytes[0] = rgb ? stored[2] : stored[0];
        bytes[1] = stored[1];
        bytes[2] = rgb ? stored[0] : stored[2];
        if (step == 4) {
            bytes[3] = 255;
        }
    }
}

}  // namespace portable

namespace {

#ifdef ZORO_BYTE_SHUFFLE
// Red and blue swapped five pixels at a time. Each step stores 16 bytes, the last of them
// the next pixel's first byte unswapped, which the step after overwrites; so it stops while
// a whole pixel is left for the loop behind it.
__attribute__((target("ssse3"))) std::size_t SwapFiveAtATime(const std::uint8_t* stored,
                                                             std::size_t count,
                                                             std::uint8_t* bytes) {
    // Each triple reverses one pixel's bytes for five pixels; index 15 passes the sixteenth byte
    // through unchanged.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::size_t x = 0;
    // A load and store reach one byte into pixel x+5, so x+6 <= count keeps both inside the
    // arrays. With count 11 it runs at x=0 and x=5, returns 10, and leaves one pixel.
    for (; x + 6 <= count; x += 5) {
        const __m128i five = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 3 * x), _mm_shuffle_epi8(five, order));
    }
    return x;
}
#endif

}  // namespace

void PackStoredBgr(const std::uint8_t* stored, std::int32_t count, PixelLayout layout,
                   std::uint8_t* bytes) {
#ifdef ZORO_BYTE_SHUFFLE
    // The count > 0 test keeps a negative count from becoming a huge size_t.
    if (ByteShuffle() && layout == PixelLayout::kRgb && count > 0) {
        const std::size_t done = SwapFiveAtATime(stored, static_cast<std::size_t>(count), bytes);
        stored += 3 * done;
        bytes += 3 * done;
        count -= static_cast<std::int32_t>(done);
    }
#endif
    // The portable loop takes every other layout and whatever the shuffle left; with count 5 done
    // is 0, so all five pixels come here.
    portable::PackStoredBgr(stored, count, layout, bytes);
}

}  // namespace zoro
