// The info headers of every size the full reading takes, each read by its size. The
// contract's reading reads 40 bytes whatever the size says; this is the full reading's.
//
//   12         OS/2 1.x: size, width and height (16 bits, unsigned), planes, depth; the
//              colour table after it has 3-byte entries (blue, green, red)
//   16 to 64   OS/2 2.x: the fields of the 40-byte header as far as the size reaches, the
//              rest 0; here compression 4 is RLE24 and 3 is Huffman 1D, but at 16 and 32
//              bits in a header of 52 bytes or more, which holds masks where a 52- or
//              56-byte one does, bit fields, as other readers take it
//   40         the Windows header; bit-field masks follow it
//   52, 56     the 40 bytes, then the red, green and blue masks, and in 56 the alpha mask
//   108 (V4)   the 56 bytes, then the colour-space type, nine endpoints and three gammas
//   124 (V5)   the 108 bytes, then the rendering intent, the profile's offset (from the
//              start of the info header) and size, and a reserved word
//
// Any other size is refused. Colour-space fields and profiles are reported, not applied.
#pragma once

#include <cstdint>

#include "bmp/header_records.h"

namespace zoro {

constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kV4HeaderBytes = 108;
constexpr std::uint32_t kV5HeaderBytes = 124;

enum class HeaderKind { kCore, kOs2, kWindows, kUnknown };

// The header kind a size stands for.
HeaderKind HeaderKindOf(std::uint32_t size) noexcept;

struct ColourSpace {
    std::uint32_t type = 0;           // e.g. "sRGB", "Win ", "LINK", "MBED" as a little-endian word
    std::int32_t endpoints[9] = {};   // red, green and blue x, y, z in 2.30 fixed point
    std::uint32_t gammas[3] = {};     // red, green and blue in 16.16 fixed point
    std::uint32_t intent = 0;         // V5
    std::uint32_t profileOffset = 0;  // V5
    std::uint32_t profileBytes = 0;   // V5
};

struct InfoHeaderVariant {
    InfoHeader info;              // a 12-byte header's fields widened into it; biSize as stored
    std::uint32_t masks[4] = {};  // red, green, blue, alpha, when held inside the header
    ColourSpace space;            // V4 and V5

    HeaderKind Kind() const { return HeaderKindOf(info.biSize); }
    // Bit-field masks stored inside the header: 3 in 52 to 55 bytes, 4 from 56.
    int MasksInside() const;
    std::uint32_t TableEntryBytes() const { return Kind() == HeaderKind::kCore ? 3 : 4; }
};

// Reads an info header from the stream standing at its start (byte 14): its size, then
// as many of its bytes as the size names, never more. True when the size is known and the
// header arrived whole.
bool ReadInfoHeaderVariant(Stream* stream, InfoHeaderVariant& header);

}  // namespace zoro
