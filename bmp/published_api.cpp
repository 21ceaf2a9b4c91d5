/*
 * Defines the published entry points the library keeps but does not call: a process-wide
 * diagnostics flag, a ceiling helper, byte swaps and the records' SwapByteOrder, which reverses
 * every field by its own width.
 */
#include "bmp/published_api.h"

#include <atomic>
#include <cmath>

namespace zoro {

namespace {

// Relaxed ordering is enough here because the flag guards no other data.
std::atomic<bool> diagnostics{true};

void Swap(std::uint16_t& field) {
    field = SwapBytes16(field);
}
void Swap(std::uint32_t& field) {
    field = SwapBytes32(field);
}
void Swap(std::int32_t& field) {
    // The value is swapped through uint32_t so that no shift is done on a signed value.
    field = static_cast<std::int32_t>(SwapBytes32(static_cast<std::uint32_t>(field)));
}

}  // namespace

void DiagnosticsOn() {
    diagnostics.store(true, std::memory_order_relaxed);
}
void DiagnosticsOff() {
    diagnostics.store(false, std::memory_order_relaxed);
}
bool DiagnosticsEnabled() {
    return diagnostics.load(std::memory_order_relaxed);
}

double Ceiling(double value) noexcept {
    return std::ceil(value);
}

std::uint16_t SwapBytes16(std::uint16_t value) {
    // The operand is promoted to int, so value << 8 goes past 16 bits and the cast drops the high
    // part; for example, 0x1234 gives 0x3412.
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

std::uint32_t SwapBytes32(std::uint32_t value) {
    // Reverses all four bytes; for example, 0x11223344 gives 0x44332211.
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
           (value << 24);
}

void FileHeader::SwapByteOrder() {
    Swap(bfType);
    Swap(bfSize);
    Swap(bfReserved1);
    Swap(bfReserved2);
    Swap(bfOffBits);
}

void InfoHeader::SwapByteOrder() {
    Swap(biSize);
    Swap(biWidth);
    Swap(biHeight);
    Swap(biPlanes);
    Swap(biBitCount);
    Swap(biCompression);
    Swap(biSizeImage);
    Swap(biXPelsPerMeter);
    Swap(biYPelsPerMeter);
    Swap(biClrUsed);
    Swap(biClrImportant);
}

}  // namespace zoro
