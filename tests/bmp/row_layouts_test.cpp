// The layout routines below the codecs: the fast 24-bit moves held to their portable
// fallback, and indexed rows that start inside a byte.
#include "bmp/row_layouts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zoro {
namespace {

// A linear congruential generator. The same seed always gives the same bytes, so failures repeat.
std::vector<std::uint8_t> Noise(std::size_t count, unsigned seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which is defined, and bits 16 to 23 of the state
        // become each byte.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

std::vector<Pixel> NoisePixels(std::size_t count, unsigned seed) {
    // Pixel is taken to be four bytes. Copying into count + 1 pixels and then dropping the last
    // means memcpy never gets an empty vector's data(), which may be null, when count is 0.
    const std::vector<std::uint8_t> bytes = Noise(4 * count + 4, seed);
    std::vector<Pixel> pixels(count + 1);
    std::memcpy(static_cast<void*>(pixels.data()), bytes.data(), 4 * pixels.size());
    pixels.pop_back();
    return pixels;
}

// Counts around every step of the wide paths; the guard past the row shows any byte
// written beyond the pixels.
TEST(RowLayouts, TheFast24BitMovesGiveWhatThePortableOnesGive) {
    for (std::int32_t count = 0; count < 40; ++count) {
        SCOPED_TRACE(std::to_string(count) + " pixels");
        const auto n = static_cast<std::size_t>(count);
        // 16 spare bytes past the 3 * n pixel bytes give a fast path that reads in wide steps room
        // past the row's end.
        const std::vector<std::uint8_t> stored =
            Noise(3 * n + 16, 7u + static_cast<unsigned>(count));
        for (Alpha alpha : {Alpha::kKeep, Alpha::kZero}) {
            // Both start from the same pixels, with four extra past the row as a guard.
            std::vector<Pixel> fast = NoisePixels(n + 4, 3), portable = fast;
            UnpackBgr(stored.data(), count, fast.data(), alpha);
            portable::UnpackBgr(stored.data(), count, portable.data(), alpha);
            EXPECT_EQ(fast, portable);
            // Rebuilt from the same seed, since fast has been overwritten, to give the values
            // before unpacking.
            const std::vector<Pixel> before = NoisePixels(n + 4, 3);
            for (std::size_t x = 0; x < n; ++x) {
                // kKeep must leave each pixel's alpha as it was, and kZero must set it to 0. The
                // stored bytes go to the first three Pixel fields in file order.
                const std::uint8_t expectedAlpha = alpha == Alpha::kKeep ? before[x].alpha : 0;
                EXPECT_EQ(fast[x], (Pixel{stored[3 * x], stored[3 * x + 1], stored[3 * x + 2],
                                          expectedAlpha}));
            }
            // Pixels past count must be untouched.
            EXPECT_EQ(std::vector<Pixel>(fast.begin() + count, fast.end()),
                      std::vector<Pixel>(before.begin() + count, before.end()));
        }
        const std::vector<Pixel> pixels = NoisePixels(n, 11u + static_cast<unsigned>(count));
        // Filled with 0xEE so that any byte written past the 3 * n packed bytes shows.
        std::vector<std::uint8_t> fast(3 * n + 16, 0xEE), portable = fast;
        PackBgr(pixels.data(), count, fast.data());
        portable::PackBgr(pixels.data(), count, portable.data());
        EXPECT_EQ(fast, portable);
        for (std::size_t i = 3 * n; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i], 0xEE);
        }
    }
}

// A span that starts at any pixel of a packed byte gives the same colours as the whole
// row from its start.
TEST(RowLayouts, IndexedSpansMayStartInsideAByte) {
    BitmapImage palette;
    palette.ChangeDepth(8);
    // 256 distinct entries, so each index unpacks to its own colour and a wrong index shows.
    for (std::int32_t i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        palette.SetPaletteEntry(
            i, Pixel{v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 3),
                     static_cast<std::uint8_t>(v / 2)});
    }
    const std::vector<std::uint8_t> bytes = Noise(16, 5);
    for (std::int32_t bits : {1, 4, 8}) {
        const IndexedRowUnpacker unpacker(palette.Format(), bits);
        // 8, 2 or 1 pixels per byte for 1, 4 or 8 bits.
        const std::int32_t perByte = 8 / bits;
        std::vector<Pixel> whole(128);
        // The 16 bytes hold 16 * perByte pixels, 128 at most for 1 bit, which sets whole's size.
        unpacker.Unpack(bytes.data(), 0, 16 * perByte, whole.data());
        // Starts are tried through the first three bytes' worth of pixels, with counts from 1 to
        // 19 that stay inside the 16 bytes.
        for (std::int32_t first = 0; first < 3 * perByte; ++first) {
            for (std::int32_t count = 1; first + count <= 16 * perByte && count < 20; ++count) {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(count) + " from " +
                             std::to_string(first));
                std::vector<Pixel> span(static_cast<std::size_t>(count));
                // The span starts at byte first / perByte, pixel first % perByte within it. At 4
                // bits, first 5 gives byte 2, pixel 1.
                unpacker.Unpack(bytes.data() + first / perByte, first % perByte, count,
                                span.data());
                EXPECT_EQ(span,
                          std::vector<Pixel>(whole.begin() + first, whole.begin() + first + count));
            }
        }
    }
}

}  // namespace
}  // namespace zoro

namespace zoro {
namespace {

// Masked words against the rule itself, v * 255 / (2^n - 1) for a channel of n bits: the
// word-wide copy of byte-aligned 32-bit masks, and the tables and division of the rest.
TEST(RowLayouts, MaskedWordsGiveTheScaledChannels) {
    struct Case {
        const char* what;
        // In the order red, green, blue, alpha, as the construction of want below shows.
        std::uint32_t masks[4];
        std::int32_t bytes;
    } cases[] = {
        {"bytes in place, alpha", {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 4},
        {"bytes in place, no alpha", {0xFF0000, 0xFF00, 0xFF, 0}, 4},
        {"bytes swapped", {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 4},
        {"10-10-10-2", {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, 4},
        {"5-6-5", {0xF800, 0x7E0, 0x1F, 0}, 2},
        {"4-4-4-4", {0xF00, 0xF0, 0xF, 0xF000}, 2},
    };
    // Finds the field's lowest set bit, then truncates value * 255 / field maximum. A 5-bit value
    // of 17 gives 4335 / 31 = 139. A zero mask gives 0, so a case without alpha expects alpha 0.
    const auto scaled = [](std::uint32_t word, std::uint32_t mask) -> std::uint8_t {
        if (mask == 0) {
            return 0;
        }
        unsigned shift = 0;
        while (((mask >> shift) & 1u) == 0) {
            ++shift;
        }
        const std::uint64_t top = mask >> shift;
        // The 64-bit product keeps value * 255 from overflowing for a field as wide as 32 bits.
        return static_cast<std::uint8_t>(((word & mask) >> shift) * std::uint64_t{255} / top);
    };
    // 37 words of four bytes; the two-byte cases use only the first 74 bytes.
    const std::vector<std::uint8_t> bytes = Noise(4 * 37, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MaskedColours colours(c.masks, c.bytes);
        std::vector<Pixel> row(37);
        colours.Unpack(bytes.data(), 37, row.data());
        for (std::size_t x = 0; x < row.size(); ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, &bytes[x * static_cast<std::size_t>(c.bytes)],
                        static_cast<std::size_t>(c.bytes));
            const Pixel want{scaled(word, c.masks[2]), scaled(word, c.masks[1]),
                             scaled(word, c.masks[0]), scaled(word, c.masks[3])};
            // memcmp covers all four bytes, alpha included, so a wrong alpha fails as much as a
            // wrong colour.
            EXPECT_EQ(std::memcmp(&row[x], &want, 4), 0) << x;
        }
    }
}

}  // namespace
}  // namespace zoro
