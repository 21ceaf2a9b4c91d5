/*
 * Reads an info header of any size the full reading takes. The size word is read first and stored
 * before anything else, then exactly that many bytes go into a zeroed 124-byte buffer. The bytes
 * are decoded by kind: a core header through its 16-bit fields, every other header through the
 * 40-byte layout, followed by masks and colour space as far as the size reaches. MasksInside
 * depends on biSize, which is why biSize is set before the masks are taken.
 */
#include "bmp/info_header_variants.h"

#include <cstring>

namespace zoro {

namespace {

// Little-endian fields out of the header's bytes.
std::uint16_t Word16(const std::uint8_t* at) {
    // Bytes are assembled as little-endian whatever the host's byte order.
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
std::uint32_t Word32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

void TakeCore(const std::uint8_t* bytes, InfoHeader& info) {
    // These 16-bit values are unsigned and widened, so a core header's width and height are never
    // negative; for example, bytes FF FF give 65535.
    info.biWidth = Word16(bytes + 4);
    info.biHeight = Word16(bytes + 6);
    info.biPlanes = Word16(bytes + 8);
    info.biBitCount = Word16(bytes + 10);
    // A core header has no compression or resolution fields, so these are set to BI_RGB and 0.
    info.biCompression = BI_RGB;
    info.biXPelsPerMeter = 0;
    info.biYPelsPerMeter = 0;
}

// The 40-byte fields, those past `size` left 0.
void TakeInfo(const std::uint8_t* bytes, std::uint32_t size, InfoHeader& info) {
    // Zero padding leaves the fields past a short header at 0; for example, a 16-byte OS/2 header
    // keeps its width, height, planes and depth, and its compression reads as 0.
    std::uint8_t whole[kInfoHeaderBytes] = {};
    std::memcpy(whole, bytes, size < kInfoHeaderBytes ? size : kInfoHeaderBytes);
    info.biWidth = static_cast<std::int32_t>(Word32(whole + 4));
    info.biHeight = static_cast<std::int32_t>(Word32(whole + 8));
    info.biPlanes = Word16(whole + 12);
    info.biBitCount = Word16(whole + 14);
    info.biCompression = Word32(whole + 16);
    info.biSizeImage = Word32(whole + 20);
    info.biXPelsPerMeter = static_cast<std::int32_t>(Word32(whole + 24));
    info.biYPelsPerMeter = static_cast<std::int32_t>(Word32(whole + 28));
    info.biClrUsed = Word32(whole + 32);
    info.biClrImportant = Word32(whole + 36);
}

void TakeColourSpace(const std::uint8_t* bytes, std::uint32_t size, ColourSpace& space) {
    // These offsets exist only in headers of 108 bytes or more, and this function is called only
    // for such headers.
    space.type = Word32(bytes + 56);
    for (int i = 0; i < 9; ++i) {
        space.endpoints[i] = static_cast<std::int32_t>(Word32(bytes + 60 + 4 * i));
    }
    for (int i = 0; i < 3; ++i) {
        space.gammas[i] = Word32(bytes + 96 + 4 * i);
    }
    if (size >= kV5HeaderBytes) {
        space.intent = Word32(bytes + 108);
        space.profileOffset = Word32(bytes + 112);
        space.profileBytes = Word32(bytes + 116);
    }
}

}  // namespace

HeaderKind HeaderKindOf(std::uint32_t size) noexcept {
    if (size == kCoreHeaderBytes) {
        return HeaderKind::kCore;
    }
    if (size == kInfoHeaderBytes || size == 52 || size == 56 || size == kV4HeaderBytes ||
        size == kV5HeaderBytes) {
        return HeaderKind::kWindows;
    }
    // Sizes from 16 to 64 that are not 40, 52 or 56 are taken as OS/2; all other sizes are
    // unknown.
    return size >= 16 && size <= 64 ? HeaderKind::kOs2 : HeaderKind::kUnknown;
}

int InfoHeaderVariant::MasksInside() const {
    if (Kind() == HeaderKind::kCore || Kind() == HeaderKind::kUnknown || info.biSize < 52) {
        return 0;
    }
    // A size from 52 to 55 holds three masks, so an OS/2 header of 53 bytes also gives 3, while 56
    // to 64 bytes give 4.
    return info.biSize < 56 ? 3 : 4;
}

bool ReadInfoHeaderVariant(Stream* stream, InfoHeaderVariant& header) {
    std::uint8_t bytes[kV5HeaderBytes] = {};
    if (!ReadChecked(bytes, 4, 1, stream)) {
        return false;
    }
    const std::uint32_t size = Word32(bytes);
    header.info.biSize = size;
    // Unknown sizes are refused before anything more is read, so size - 4 does not wrap around and
    // stays within the 124-byte buffer.
    if (HeaderKindOf(size) == HeaderKind::kUnknown) {
        return false;
    }
    // The rest of the header is read as one item, so a short read fails the whole header.
    if (!ReadChecked(bytes + 4, size - 4, 1, stream)) {
        return false;
    }
    if (HeaderKindOf(size) == HeaderKind::kCore) {
        TakeCore(bytes, header.info);
        return true;
    }
    TakeInfo(bytes, size, header.info);
    // The masks start right after the 40-byte fields, at byte 40.
    for (int i = 0; i < header.MasksInside(); ++i) {
        header.masks[i] = Word32(bytes + 40 + 4 * i);
    }
    if (size >= kV4HeaderBytes) {
        TakeColourSpace(bytes, size, header.space);
    }
    return true;
}

}  // namespace zoro
