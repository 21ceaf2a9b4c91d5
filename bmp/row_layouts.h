// The ways a BMP file stores one row of pixels, each with exactly one routine that unpacks
// it into pixels and one that packs pixels into it. The row codecs, the reader, the writer
// and the streaming crop all go through these, so a layout is described once. Callers have
// checked the row and the buffer; the routines only move bytes.
//
//   1, 4, 8 bits   palette indices, the first pixel in the most significant bits of a byte
//   16 bits        one little-endian word a pixel, channels cut out by three masks
//   24 bits        blue, green, red
//   32 bits        blue, green, red and a fourth byte, which is the pixel's alpha
//
// Every stored row is padded with zero bytes to a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/bitmap_image.h"
#include "image/nearest_colour.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ZORO_BYTE_SHUFFLE 1
#endif

namespace zoro {

// The one CPU check behind the byte shuffles: an x86 processor with SSSE3. Where
// ZORO_BYTE_SHUFFLE is not defined the shuffles are not built and it is false.
bool ByteShuffle() noexcept;

// ---- 24 bits ----

// What an unpacked pixel's alpha becomes: a stored 24-bit pixel has none.
enum class Alpha { kKeep, kZero };

// On x86 processors with SSSE3 four pixels move with one byte shuffle; elsewhere, and as
// the reference the shuffle is tested against, with word-wide moves. Both read and write
// only the `count` pixels' bytes.
void UnpackBgr(const std::uint8_t* bytes, std::int32_t count, Pixel* row, Alpha alpha);
void PackBgr(const Pixel* row, std::int32_t count, std::uint8_t* bytes);

namespace portable {
void UnpackBgr(const std::uint8_t* bytes, std::int32_t count, Pixel* row, Alpha alpha);
void PackBgr(const Pixel* row, std::int32_t count, std::uint8_t* bytes);
}  // namespace portable

// ---- 32 bits: a Pixel has the byte layout of the stored pixel ----

inline void UnpackBgra(const std::uint8_t* bytes, std::int32_t count, Pixel* row) {
    std::memcpy(static_cast<void*>(row), bytes, static_cast<std::size_t>(count) * sizeof(Pixel));
}

inline void PackBgra(const Pixel* row, std::int32_t count, std::uint8_t* bytes) {
    std::memcpy(bytes, row, static_cast<std::size_t>(count) * sizeof(Pixel));
}

// ---- 1, 4 and 8 bits ----

// Indices turned into colours. The tables are small, so that a single row is not
// outweighed by making them: the palette, and at 1 bit the four colours of each half byte,
// so that a byte becomes its 8 colours with two copies.
class IndexedRowUnpacker {
  public:
    // Indices of `bits` bits, coloured by the format's table; an index past it is white.
    IndexedRowUnpacker(const BitmapFormat& format, std::int32_t bits) noexcept;

    // `count` pixels, of which the first is pixel `phase` (counted from the most
    // significant bits) of the first byte.
    void Unpack(const std::uint8_t* bytes, std::int32_t phase, std::int32_t count,
                Pixel* row) const;

  private:
    // Pixel `k` of a stored byte.
    Pixel Colour(std::uint8_t byte, std::int32_t k) const {
        const unsigned mask = (1u << bits_) - 1;
        const auto shift = static_cast<unsigned>(8 - bits_ * (k + 1));
        return palette_[(unsigned{byte} >> shift) & mask];
    }
    void UnpackWholeBytes(const std::uint8_t* bytes, std::int32_t count, Pixel* row) const;

    std::int32_t bits_;
    Pixel palette_[256];
    Pixel halfBytes_[16 * 4];  // 1 bit only
};

// The nearest indices of a row of pixels, packed `bits` (1, 4 or 8) to a pixel with the
// first in the most significant bits; the bits after the last pixel are 0. Each byte is
// the low 8 bits of the indices times their weights, as the indices of a palette larger
// than the depth would need.
void PackNearestIndices(const Pixel* row, std::int32_t width, std::int32_t bits,
                        NearestColourFinder& finder, std::uint8_t* bytes);

// ---- 16 bits ----

// How a word becomes a colour: each channel masked, shifted down to at most five bits and
// scaled by 8. Without masks of its own a file is 5-5-5.
class WordColours {
  public:
    WordColours() noexcept : WordColours(0x7C00, 0x03E0, 0x001F) {}
    WordColours(std::uint16_t redMask, std::uint16_t greenMask, std::uint16_t blueMask) noexcept;

    Pixel Colour(std::uint16_t word) const;

    // The colours of `count` little-endian words, alpha 0.
    void Unpack(const std::uint8_t* bytes, std::int32_t count, Pixel* row) const;

    // The same for words of which only the first `got` bytes arrived: every word that did
    // not arrive whole takes the colour of `lastWord`, the word the reads left behind.
    void UnpackArrived(const std::uint8_t* bytes, std::size_t got, std::int32_t count,
                       std::uint16_t lastWord, Pixel* row) const;

  private:
    struct Channel {
        unsigned mask;
        unsigned shift;
    };
    Channel red_, green_, blue_;
};

// ---- 16 and 32 bits with any masks, full reading ----

// Little-endian words of `bytes` (2 or 4) whose channels lie under contiguous masks; a
// channel of n bits with value v becomes v * 255 / (2^n - 1), rounded down, and a channel
// without a mask is 0.
class MaskedColours {
  public:
    MaskedColours(const std::uint32_t masks[4], std::int32_t bytes) noexcept;

    void Unpack(const std::uint8_t* bytes, std::int32_t count, Pixel* row) const;

  private:
    // A channel of up to 8 bits (no mask is one of 0 bits) is scaled through a table, so
    // that a pixel costs no division; a wider one is divided.
    struct Channel {
        std::uint32_t mask = 0;
        unsigned shift = 0;
        std::uint32_t top = 0;  // 2^n - 1
        std::uint8_t levels[256] = {};
    };
    static Channel ChannelOf(std::uint32_t mask);
    static std::uint8_t Scaled(std::uint32_t word, const Channel& channel) {
        const std::uint32_t v = (word & channel.mask) >> channel.shift;
        return channel.top <= 255 ? channel.levels[v]
                                  : static_cast<std::uint8_t>(std::uint64_t{v} * 255 / channel.top);
    }

    Channel red_, green_, blue_, alpha_;
    std::int32_t bytes_;
    // 32 bits whose masks are the bytes of a Pixel (blue, green, red, and alpha or none):
    // each word is its pixel, the bytes outside the masks cleared. 0 for any other masks.
    std::uint32_t keep_ = 0;
};

// The one way from a stored row of a format to its pixels, for the reader and the crop:
// the format's layout picks the routine.
class StoredRowUnpacker {
  public:
    explicit StoredRowUnpacker(const BitmapFormat& format) noexcept;

    // Unpacks `count` pixels of a stored row that arrived whole, the first being pixel
    // `phase` of the first byte (1, 4 and 8 bits only).
    void Unpack(const std::uint8_t* bytes, std::int32_t phase, std::int32_t count,
                Pixel* row) const;

    // 16 bits: the colours of the words, for rows that did not arrive whole.
    const WordColours& Words() const { return words_; }

  private:
    std::int32_t depth_;
    bool masked_;  // 16 and 32 bits of the full reading
    WordColours words_;
    MaskedColours masks_;
    IndexedRowUnpacker indexed_;
};

// The 5-6-5 words the writer stores, alpha dropped.
void PackWords565(const Pixel* row, std::int32_t count, std::uint8_t* bytes);

// The word that 16-bit reads leave behind once the file has ended: a word is read two
// bytes at a time into the same place, so each of its bytes is the last byte that arrived
// at its position in a word, and a word cut by the end keeps its older high byte.
class LastWord {
  public:
    // Bytes needed to see both positions: a row has at most 2 padding bytes.
    static constexpr std::size_t kTailBytes = 4;

    // Takes the last `count` (at most kTailBytes) of the bytes that arrived, the last of
    // them ending `end` bytes into the pixel data, whose rows are `rowBytes` long and begin
    // with `wordBytes` bytes of words.
    void Take(const std::uint8_t* last, std::size_t count, std::uint64_t end,
              std::uint64_t rowBytes, std::uint64_t wordBytes);

    std::uint16_t Value() const { return static_cast<std::uint16_t>(low_ | (high_ << 8)); }

  private:
    unsigned low_ = 0;  // no word has been read: zero
    unsigned high_ = 0;
};

}  // namespace zoro
