/*
 * Converts between stored BMP row bytes and rows of Pixels for every depth. 24-bit rows go through
 * an SSSE3 byte shuffle when the processor has one, and word-wide portable loops finish whatever
 * pixels the shuffle leaves. Indexed rows use palette tables built once per unpacker, 16-bit rows
 * use masked channels, and packed indices come from a nearest-colour finder. StoredRowUnpacker
 * builds every unpacker for a format up front and picks one per call by the format's layout.
 */
#include "bmp/row_layouts.h"

#include "platform/byte_order.h"

#ifdef ZORO_BYTE_SHUFFLE
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zoro {

namespace {

// The alpha byte of a pixel taken as a 32-bit word.
constexpr std::uint32_t kAlphaBits = 0xFF000000u;

void UnpackBgrTail(const std::uint8_t* bytes, std::int32_t x, std::int32_t count, Pixel* row,
                   Alpha alpha) {
    for (; x < count; ++x) {
        const std::uint8_t* pixel = bytes + 3 * static_cast<std::size_t>(x);
        // Read before row[x] is overwritten, so kKeep carries the pixel's existing alpha.
        const std::uint8_t kept = alpha == Alpha::kKeep ? row[x].alpha : 0;
        row[x] = Pixel{pixel[0], pixel[1], pixel[2], kept};
    }
}

void PackBgrTail(const Pixel* row, std::int32_t x, std::int32_t count, std::uint8_t* bytes) {
    for (; x < count; ++x) {
        std::uint8_t* pixel = bytes + 3 * static_cast<std::size_t>(x);
        pixel[0] = row[x].blue;
        pixel[1] = row[x].green;
        pixel[2] = row[x].red;
    }
}

// One pixel as a 4-byte word whose top byte is replaced; the word reaches into the next
// pixel, so the last one is left to the tail.
std::int32_t UnpackBgrWords(const std::uint8_t* bytes, std::int32_t count, Pixel* row,
                            Alpha alpha) {
    // Stops one pixel short because the 4-byte load at 3x also reads the next pixel's blue. With
    // count 5 the words cover pixels 0 to 3 and the tail does pixel 4.
    std::int32_t x = 0;
    for (; x + 1 < count; ++x) {
        std::uint32_t value, old;
        std::memcpy(&value, bytes + 3 * static_cast<std::size_t>(x), 4);
        std::memcpy(&old, row + x, 4);
        // The fourth byte loaded belongs to the next pixel, so it is replaced by the old alpha or
        // by 0.
        value = (value & ~kAlphaBits) | (alpha == Alpha::kKeep ? old & kAlphaBits : 0);
        std::memcpy(static_cast<void*>(row + x), &value, 4);
    }
    return x;
}

// Two pixels as one 8-byte store, of which the last 2 bytes are rewritten by the next step.
std::int32_t PackBgrWords(const Pixel* row, std::int32_t count, std::uint8_t* bytes) {
    std::int32_t x = 0;
    // Each store covers bytes 3x to 3x+7, two bytes into pixel x+2, so pixel x+2 must exist. With
    // count 5, steps run at x=0 and x=2, and the tail packs pixel 4.
    for (; x + 3 <= count; x += 2) {
        std::uint64_t pair;
        std::memcpy(&pair, row + x, 8);
        // The low 3 bytes are pixel x's blue, green and red; shifting down 8 moves pixel x+1's
        // bytes to 3 to 5. Bytes 6 and 7 stay zero until the next step rewrites them.
        const std::uint64_t packed = (pair & 0xFFFFFFu) | ((pair >> 8) & 0xFFFFFF000000u);
        std::memcpy(bytes + 3 * static_cast<std::size_t>(x), &packed, 8);
    }
    return x;
}

#ifdef ZORO_BYTE_SHUFFLE

bool HasByteShuffle() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // CPUID leaf 1 reports SSSE3 in a bit of ECX; a failed query counts as no shuffle.
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0;
}

// Each step loads 16 bytes and stores 16, of which the last 4 are rewritten by the next
// step; stopping 6 pixels before the end keeps both inside the pixels' bytes.
__attribute__((target("ssse3"))) std::int32_t UnpackBgrShuffled(const std::uint8_t* bytes,
                                                                std::int32_t count, Pixel* row,
                                                                Alpha alpha) {
    // Spreads four 3-byte pixels into four 4-byte lanes; each -1 yields a zero alpha byte.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(kAlphaBits));
    std::int32_t x = 0;
    // The 16-byte load at 3x needs 3x+16 ≤ 3·count, which holds from x+6 ≤ count. With count 10,
    // steps run at x=0 and x=4, and pixels 8 and 9 go to the portable loops.
    for (; x + 6 <= count; x += 4) {
        const __m128i stored = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(bytes + 3 * static_cast<std::size_t>(x)));
        __m128i pixels = _mm_shuffle_epi8(stored, spread);
        if (alpha == Alpha::kKeep) {
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            pixels = _mm_or_si128(pixels, _mm_and_si128(old, alphas));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), pixels);
    }
    return x;
}

__attribute__((target("ssse3"))) std::int32_t PackBgrShuffled(const Pixel* row, std::int32_t count,
                                                              std::uint8_t* bytes) {
    // Drops every fourth byte, packing four pixels' blue, green and red into 12 bytes; the last 4
    // lanes are zero.
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::int32_t x = 0;
    for (; x + 6 <= count; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 3 * static_cast<std::size_t>(x)),
                         _mm_shuffle_epi8(pixels, gather));
    }
    return x;
}

#endif

}  // namespace

// Asked once, on first use.
bool ByteShuffle() noexcept {
#ifdef ZORO_BYTE_SHUFFLE
    // A function-local static, so CPUID runs only on the first call, and concurrent first calls
    // wait for it.
    static const bool available = HasByteShuffle();
    return available;
#else
    return false;
#endif
}

namespace portable {

void UnpackBgr(const std::uint8_t* bytes, std::int32_t count, Pixel* row, Alpha alpha) {
    // The word loop returns where it stopped, and the tail finishes from there.
    UnpackBgrTail(bytes, UnpackBgrWords(bytes, count, row, alpha), count, row, alpha);
}

void PackBgr(const Pixel* row, std::int32_t count, std::uint8_t* bytes) {
    PackBgrTail(row, PackBgrWords(row, count, bytes), count, bytes);
}

}  // namespace portable

void UnpackBgr(const std::uint8_t* bytes, std::int32_t count, Pixel* row, Alpha alpha) {
#ifdef ZORO_BYTE_SHUFFLE
    if (ByteShuffle()) {
        // done is a multiple of 4; the portable routines continue from pixel done with both
        // pointers advanced.
        const std::int32_t done = UnpackBgrShuffled(bytes, count, row, alpha);
        portable::UnpackBgr(bytes + 3 * static_cast<std::size_t>(done), count - done, row + done,
                            alpha);
        return;
    }
#endif
    portable::UnpackBgr(bytes, count, row, alpha);
}

void PackBgr(const Pixel* row, std::int32_t count, std::uint8_t* bytes) {
#ifdef ZORO_BYTE_SHUFFLE
    if (ByteShuffle()) {
        const std::int32_t done = PackBgrShuffled(row, count, bytes);
        portable::PackBgr(row + done, count - done, bytes + 3 * static_cast<std::size_t>(done));
        return;
    }
#endif
    portable::PackBgr(row, count, bytes);
}

IndexedRowUnpacker::IndexedRowUnpacker(const BitmapFormat& format, std::int32_t bits) noexcept
    : bits_(bits) {
    // Fills all 2^bits entries, so any index a byte can hold has a colour.
    for (std::int32_t i = 0; i < (1 << bits); ++i) {
        palette_[i] = i < format.TableEntries() ? format.table[i] : kWhite;
    }
    if (bits == 1) {
        for (unsigned half = 0; half < 16; ++half) {
            for (unsigned k = 0; k < 4; ++k) {
                // Bit 3 of the half byte is pixel 0. For example, half 0b1010 gives palette
                // entries 1, 0, 1, 0.
                halfBytes_[4 * half + k] = palette_[(half >> (3 - k)) & 1];
            }
        }
    }
}

void IndexedRowUnpacker::Unpack(const std::uint8_t* bytes, std::int32_t phase, std::int32_t count,
                                Pixel* row) const {
    const std::int32_t perByte = 8 / bits_;
    std::int32_t x = 0;
    // Finishes the partial first byte before the whole bytes. At 4 bits with phase 1 and count 4:
    // pixel 1 of byte 0, then one whole byte (2 pixels), then pixel 0 of byte 1.
    if (phase > 0) {
        for (std::int32_t k = phase; k < perByte && x < count; ++k) {
            row[x++] = Colour(*bytes, k);
        }
        ++bytes;
    }
    const std::int32_t whole = (count - x) / perByte;
    UnpackWholeBytes(bytes, whole, row + x);
    x += whole * perByte;
    // The leftover pixels come from the top bits of the byte after the whole ones; this loop runs
    // only when count is not a whole number of bytes.
    for (std::int32_t k = 0; x < count; ++k) {
        row[x++] = Colour(bytes[whole], k);
    }
}

// The depth is asked once per row, not per byte.
void IndexedRowUnpacker::UnpackWholeBytes(const std::uint8_t* bytes, std::int32_t count,
                                          Pixel* row) const {
    switch (bits_) {
        case 1:
            for (std::int32_t i = 0; i < count; ++i, row += 8) {
                // The high half byte holds the first four pixels, so its copy goes first.
                std::memcpy(static_cast<void*>(row), halfBytes_ + 4 * (bytes[i] >> 4),
                            4 * sizeof(Pixel));
                std::memcpy(static_cast<void*>(row + 4), halfBytes_ + 4 * (bytes[i] & 15),
                            4 * sizeof(Pixel));
            }
            break;
        case 4:
            for (std::int32_t i = 0; i < count; ++i, row += 2) {
                // At 4 bits the high half byte is the first pixel.
                row[0] = palette_[bytes[i] >> 4];
                row[1] = palette_[bytes[i] & 15];
            }
            break;
        default:
            for (std::int32_t i = 0; i < count; ++i) {
                row[i] = palette_[bytes[i]];
            }
            break;
    }
}

void PackNearestIndices(const Pixel* row, std::int32_t width, std::int32_t bits,
                        NearestColourFinder& finder, std::uint8_t* bytes) {
    if (bits == 8) {
        for (std::int32_t x = 0; x < width; ++x) {
            // At 8 bits each index is its own byte, and the low 8 bits are kept.
            bytes[x] = finder.Find(row[x]);
        }
        return;
    }
    const std::int32_t perByte = 8 / bits;
    std::int32_t x = 0;
    while (x < width) {
        unsigned sum = 0;
        for (std::int32_t k = 0; k < perByte && x < width; ++k, ++x) {
            // Shifts are 8 - bits·(k+1): 7 down to 0 at 1 bit, 4 then 0 at 4 bits. An index is
            // added, not masked, so a wide one spills into higher pixels' bits.
            sum += static_cast<unsigned>(finder.Find(row[x])) << (8 - bits * (k + 1));
        }
        *bytes++ = static_cast<std::uint8_t>(sum);
    }
}

namespace {

// Right shifts until the mask is at most 31.
unsigned ShiftCount(std::uint16_t mask) {
    unsigned shift = 0;
    // 5-5-5 red 0x7C00 gives 10, green 0x03E0 5, blue 0x001F 0. For 5-6-5 green 0x07E0 gives 6,
    // which drops green's lowest bit.
    for (unsigned rest = mask; rest > 31; rest >>= 1) {
        ++shift;
    }
    return shift;
}

}  // namespace

WordColours::WordColours(std::uint16_t redMask, std::uint16_t greenMask,
                         std::uint16_t blueMask) noexcept
    : red_{redMask, ShiftCount(redMask)},
      green_{greenMask, ShiftCount(greenMask)},
      blue_{blueMask, ShiftCount(blueMask)} {}

Pixel WordColours::Colour(std::uint16_t word) const {
    // Split into little-endian bytes so a single word goes through the same path as a row.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(word & 0xFF),
                                   static_cast<std::uint8_t>(word >> 8)};
    Pixel pixel;
    Unpack(bytes, 1, &pixel);
    return pixel;
}

// Plain arithmetic on whole pixels, so that the compiler can do many at once.
void WordColours::Unpack(const std::uint8_t* bytes, std::int32_t count, Pixel* row) const {
    const unsigned redMask = red_.mask, greenMask = green_.mask, blueMask = blue_.mask;
    const unsigned redShift = red_.shift, greenShift = green_.shift, blueShift = blue_.shift;
    for (std::int32_t x = 0; x < count; ++x) {
        const unsigned word = bytes[2 * x] | (unsigned{bytes[2 * x + 1]} << 8);
        // Each shifted channel is at most 31, so times 8 is at most 248 and the & 0xFF never cuts.
        // Word 0x7FFF in 5-5-5 gives 248 for all three channels; the top byte, alpha, stays 0.
        const std::uint32_t value = ((((word & blueMask) >> blueShift) * 8) & 0xFF) |
                                    (((((word & greenMask) >> greenShift) * 8) & 0xFF) << 8) |
                                    (((((word & redMask) >> redShift) * 8) & 0xFF) << 16);
        std::memcpy(static_cast<void*>(row + x), &value, sizeof value);
    }
}

void WordColours::UnpackArrived(const std::uint8_t* bytes, std::size_t got, std::int32_t count,
                                std::uint16_t lastWord, Pixel* row) const {
    // A word counts only when both of its bytes arrived. With got 7 and count 5, three words
    // unpack and pixels 3 and 4 take lastWord's colour.
    const std::int32_t whole =
        got / 2 < static_cast<std::size_t>(count) ? static_cast<std::int32_t>(got / 2) : count;
    Unpack(bytes, whole, row);
    if (whole < count) {
        const Pixel colour = Colour(lastWord);
        for (std::int32_t x = whole; x < count; ++x) {
            row[x] = colour;
        }
    }
}

void PackWords565(const Pixel* row, std::int32_t count, std::uint8_t* bytes) {
    for (std::int32_t x = 0; x < count; ++x, bytes += 2) {
        // Red and blue keep their top 5 bits and green its top 6, so white becomes 31·2048 + 63·32
        // + 31 = 0xFFFF.
        const unsigned word =
            (row[x].red / 8u) * 2048u + (row[x].green / 4u) * 32u + row[x].blue / 8u;
        bytes[0] = static_cast<std::uint8_t>(word & 0xFF);
        bytes[1] = static_cast<std::uint8_t>(word >> 8);
    }
}

void LastWord::Take(const std::uint8_t* last, std::size_t count, std::uint64_t end,
                    std::uint64_t rowBytes, std::uint64_t wordBytes) {
    bool lowSeen = false, highSeen = false;
    // Walks from the newest byte back, so the first byte seen at each position is the latest. A
    // position not seen leaves the earlier low_ or high_ in place.
    for (std::size_t i = count; i-- > 0;) {
        // The row offset of byte i. With rowBytes 8, wordBytes 6, end 8 and count 4: offsets 7 and
        // 6 are padding, 5 gives high_ and 4 gives low_.
        const std::uint64_t place = (end - (count - i)) % rowBytes;
        if (place >= wordBytes) {
            continue;  // padding
        }
        if (place % 2 == 0 && !lowSeen) {
            low_ = last[i];
            lowSeen = true;
        } else if (place % 2 == 1 && !highSeen) {
            high_ = last[i];
            highSeen = true;
        }
    }
}

MaskedColours::MaskedColours(const std::uint32_t masks[4], std::int32_t bytes) noexcept
    : red_(ChannelOf(masks[0])),
      green_(ChannelOf(masks[1])),
      blue_(ChannelOf(masks[2])),
      alpha_(ChannelOf(masks[3])),
      bytes_(bytes) {
    // Only 32-bit masks lying exactly on a Pixel's blue, green and red bytes, with alpha on the
    // fourth byte or absent, take the copy path.
    const bool bytesInPlace = bytes == 4 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 &&
                              masks[2] == 0x000000FF && (masks[3] == 0xFF000000 || masks[3] == 0);
    // No alpha mask gives 0x00FFFFFF, which clears the alpha byte. An alpha mask of 0xFF000000
    // gives all ones, a plain copy. A nonzero keep_ marks the copy path.
    keep_ = bytesInPlace ? 0x00FFFFFF | masks[3] : 0;
}

void MaskedColours::Unpack(const std::uint8_t* bytes, std::int32_t count, Pixel* row) const {
    if (keep_ != 0) {
        // The common layout of other writers: a word-wide copy, which compilers vectorise.
        for (std::int32_t x = 0; x < count; ++x, bytes += 4) {
            std::uint32_t word;
            std::memcpy(&word, bytes, 4);
            word &= keep_;
            std::memcpy(static_cast<void*>(&row[x]), &word, 4);
        }
        return;
    }
    // The general path builds a little-endian word of 2 or 4 bytes, and bytes_ is the stride
    // between pixels.
    for (std::int32_t x = 0; x < count; ++x, bytes += bytes_) {
        std::uint32_t word = bytes[0] | (std::uint32_t{bytes[1]} << 8);
        if (bytes_ == 4) {
            word |= (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
        }
        row[x] = Pixel{Scaled(word, blue_), Scaled(word, green_), Scaled(word, red_),
                       Scaled(word, alpha_)};
    }
}

MaskedColours::Channel MaskedColours::ChannelOf(std::uint32_t mask) {
    Channel channel;
    // A zero mask keeps top 0 and levels[0] 0, so Scaled gives 0 for that channel.
    if (mask == 0) {
        return channel;
    }
    channel.mask = mask;
    // The shift is the position of the mask's lowest set bit; top is exact only for a contiguous
    // mask.
    while (((mask >> channel.shift) & 1u) == 0) {
        ++channel.shift;
    }
    channel.top = mask >> channel.shift;
    // The table is built only when top ≤ 255; wider channels are divided in Scaled. For 5-bit red
    // 0x7C00, the shift is 10 and top is 31: v 31 gives 255 and v 16 gives 131.
    for (std::uint32_t v = 0; channel.top <= 255 && v <= channel.top; ++v) {
        channel.levels[v] = static_cast<std::uint8_t>(v * 255 / channel.top);
    }
    return channel;
}

namespace {

// The masks of a format that is not masked: nothing to build a table for.
constexpr std::uint32_t kNoMasks[4] = {0, 0, 0, 0};

}  // namespace

StoredRowUnpacker::StoredRowUnpacker(const BitmapFormat& format) noexcept
    : depth_(format.depth),
      masked_(format.scaledChannels),
      words_(static_cast<std::uint16_t>(format.masks[0]),
             static_cast<std::uint16_t>(format.masks[1]),
             static_cast<std::uint16_t>(format.masks[2])),
      masks_(masked_ ? format.masks : kNoMasks, format.depth / 8),
      indexed_(format, IsIndexedDepth(format.depth) ? format.depth : 8) {}

void StoredRowUnpacker::Unpack(const std::uint8_t* bytes, std::int32_t phase, std::int32_t count,
                               Pixel* row) const {
    // The masked layout takes precedence over the depth. Phase matters only to the indexed case.
    if (masked_) {
        masks_.Unpack(bytes, count, row);
        return;
    }
    switch (depth_) {
        case 16:
            words_.Unpack(bytes, count, row);
            break;
        case 24:
            // Unlike the 24-bit codec, the reader's 24-bit pixels get alpha 0 instead of keeping
            // the row's old alpha.
            UnpackBgr(bytes, count, row, Alpha::kZero);
            break;
        case 32:
            UnpackBgra(bytes, count, row);
            break;
        default:
            indexed_.Unpack(bytes, phase, count, row);
            break;
    }
}

}  // namespace zoro
