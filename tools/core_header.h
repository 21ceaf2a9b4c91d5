// The 12-byte info header of OS/2 1.x bitmaps. The library reads every info header as 40
// bytes and does not read these files; bmptool recognises them so that it can show their
// real fields and say plainly that they are not read.
#pragma once

#include <cstdint>

#include "bmp/header_records.h"
#include "bmp/info_header_variants.h"

namespace zoro {

struct CoreHeader {
    std::uint32_t bcSize;
    std::uint16_t bcWidth;
    std::uint16_t bcHeight;
    std::uint16_t bcPlanes;
    std::uint16_t bcBitCount;
};

inline bool IsCoreHeader(const InfoHeader& info) {
    return info.biSize == kCoreHeaderBytes;
}

// The four 16-bit fields lie where the 40-byte record has its width and height.
inline CoreHeader CoreHeaderOf(const InfoHeader& info) {
    const auto low = [](std::int32_t field) { return static_cast<std::uint16_t>(field & 0xFFFF); };
    const auto high = [](std::int32_t field) {
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(field) >> 16);
    };
    return {info.biSize, low(info.biWidth), high(info.biWidth), low(info.biHeight),
            high(info.biHeight)};
}

}  // namespace zoro
