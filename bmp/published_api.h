// What the library keeps only because it belongs to the published API, and never calls
// itself. The members of this kind stay declared in their classes, where callers look for
// them: BitmapImage::PixelValue, the row codecs BitmapImage::DecodeRow1 ... EncodeRow32
// (bmp/row_codecs.cpp) and the records' SwapByteOrder, defined here.
#pragma once

#include <cstdint>

#include "bmp/header_records.h"

namespace zoro {

// The process-wide diagnostics switch, on at load. Nothing prints through it.
void DiagnosticsOn();
void DiagnosticsOff();
bool DiagnosticsEnabled();

// The rescale needs Floor alone.
double Ceiling(double value) noexcept;

// The library runs on little-endian hosts, so no value of a file is ever swapped.
std::uint16_t SwapBytes16(std::uint16_t value);
std::uint32_t SwapBytes32(std::uint32_t value);

// The integer types of the records have the widths of the file format; the build stops
// otherwise. It was a run-time check: always true.
static_assert(sizeof(std::uint8_t) == 1 && sizeof(std::uint16_t) == 2 && sizeof(std::uint32_t) == 4,
              "the header records need 8-, 16- and 32-bit integers");
constexpr bool TypeSizesValid() {
    return true;
}

}  // namespace zoro
