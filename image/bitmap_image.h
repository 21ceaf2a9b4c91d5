#pragma once

#include <cstddef>
#include <cstdint>

#include "image/bitmap_format.h"
#include "image/pixel.h"
#include "platform/platform.h"

namespace zoro {

// The largest pixel grid an image may hold (2^28 pixels, 1 GiB of pixels). Larger sizes
// are refused, so no header value can make the library ask for unbounded memory.
constexpr std::int64_t kMaxPixelCount = std::int64_t{1} << 28;

// The in-memory image. Pixels are always held as full colours, whatever the depth; the
// depth decides whether there is a colour table and how the image is written to a file.
// Row 0 is the top row. An image is never smaller than 1 x 1.
class BitmapImage {
  public:
    // 1 x 1 at depth 24, no palette, resolution unset; the pixel is white with alpha 0.
    BitmapImage() noexcept;

    // A deep copy. Reading the source's resolution fills in the default for an unset field,
    // so the source is changed by being copied; the resolution passes through whole dots
    // per inch on the way.
    BitmapImage(BitmapImage& source) noexcept;

    BitmapImage(const BitmapImage&) = delete;
    BitmapImage& operator=(const BitmapImage&) = delete;
    ~BitmapImage();

    // Size, depth, colour table and resolution, as the writer stores them.
    const BitmapFormat& Format() const { return format_; }

    std::int32_t Depth() const { return format_.depth; }
    std::int32_t Width() const { return format_.width; }
    std::int32_t Height() const { return format_.height; }

    // 2^depth colours (2^24 for depth 32), answered for every depth.
    std::int32_t PaletteSize() const;

    // The pixel at (x, y), each coordinate clamped onto the image, so every position names
    // an edge or corner pixel. The reference is valid until the image is resized.
    Pixel& PixelAt(std::int32_t x, std::int32_t y) { return pixels_[ClampedIndex(x, y)]; }
    const Pixel& PixelAt(std::int32_t x, std::int32_t y) const {
        return pixels_[ClampedIndex(x, y)];
    }
    // Published API only (bmp/published_api.h); the library calls PixelAt.
    Pixel PixelValue(std::int32_t x, std::int32_t y) const { return PixelAt(x, y); }

    // Stores all four bytes at (x, y). A position outside the image stores nothing and
    // returns false.
    bool StorePixel(std::int32_t x, std::int32_t y, Pixel pixel);

    // Makes the image newWidth x newHeight with every pixel white, alpha 0. Refuses sizes
    // below 1 x 1 or above kMaxPixelCount, and a grid that cannot be allocated; a refusal
    // leaves the image exactly as it was.
    bool Resize(std::int32_t newWidth, std::int32_t newHeight);

    // Resolution in pixels per metre; 0 means unset.
    std::int32_t XPelsPerMeter() const { return format_.xPelsPerMeter; }
    std::int32_t YPelsPerMeter() const { return format_.yPelsPerMeter; }
    void SetPelsPerMeter(std::int32_t x, std::int32_t y) {
        format_.xPelsPerMeter = x;
        format_.yPelsPerMeter = y;
    }

    // Resolution in dots per inch, truncated. The queries first turn an unset field into
    // 3780 (96 dots per inch).
    void SetResolutionDpi(std::int32_t horizontal, std::int32_t vertical);
    std::int32_t HorizontalDpi();
    std::int32_t VerticalDpi();

    // ---- Colour table ----

    // Sets the depth (1, 4, 8, 16, 24 or 32) and rebuilds the palette: the standard table
    // at 1, 4 and 8 bits, none at the others. Pixels are not touched.
    bool ChangeDepth(std::int32_t newDepth);
    bool HasPalette() const { return IsIndexedDepth(format_.depth); }
    // Entry `index`, or white with alpha 0 when there is no such entry. Inline, since row
    // decoders copy whole tables through it.
    Pixel PaletteEntry(std::int32_t index) const {
        return HoldsEntry(index) ? format_.table[index] : kWhite;
    }
    bool SetPaletteEntry(std::int32_t index, Pixel colour);
    bool FillStandardPalette();
    // The lowest index of the palette colour nearest to `colour` (alpha not compared).
    std::uint8_t NearestPaletteIndex(const Pixel& colour) const;

    // ---- BMP files ----

    bool LoadFromFile(const char* path);
    // The same by the rules of `reading` (bmp/header_checks.h); the one above is the
    // contract's.
    bool LoadFromFile(const char* path, Reading reading);
    bool SaveToFile(const char* path);
    // The same, with the reason for a false result: the step that failed and the system's
    // error number.
    bool SaveToFile(const char* path, WriteError& error);

    // ---- Row codecs: one row between the image and its bytes in a BMP file ----
    // False, touching nothing, when the buffer is too small for the row's pixel bytes or
    // the row is outside the image.
    // Published API only (bmp/published_api.h): the reader, the writer and the crop go
    // through the row layouts.

    bool DecodeRow1(const std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row);
    bool DecodeRow4(const std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row);
    bool DecodeRow8(const std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row);
    bool DecodeRow24(const std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row);
    bool DecodeRow32(const std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row);
    bool EncodeRow1(std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row) const;
    bool EncodeRow4(std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row) const;
    bool EncodeRow8(std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row) const;
    bool EncodeRow24(std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row) const;
    bool EncodeRow32(std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t row) const;

  private:
    std::size_t ClampedIndex(std::int32_t x, std::int32_t y) const {
        if (x >= format_.width) {
            x = format_.width - 1;
        }
        if (x < 0) {
            x = 0;
        }
        if (y >= format_.height) {
            y = format_.height - 1;
        }
        if (y < 0) {
            y = 0;
        }
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(format_.width) +
               static_cast<std::size_t>(x);
    }

    // First pixel of row y; rows are stored one after another, top row first.
    Pixel* Row(std::int32_t y) {
        return pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(format_.width);
    }
    const Pixel* Row(std::int32_t y) const {
        return pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(format_.width);
    }

    // True for the indices of a colour table, which only 1, 4 and 8 bits have.
    bool HoldsEntry(std::int32_t index) const {
        return HasPalette() && index >= 0 && index < (std::int32_t{1} << format_.depth);
    }

    // Replaces the grid with one of the given size without filling it; the same refusals
    // as Resize. The reader fills what it does not decode itself.
    bool ReplaceGrid(std::int32_t newWidth, std::int32_t newHeight);
    void ReleaseGrid();

    BitmapFormat format_;     // size, depth, colour table and resolution
    OwnedArray<Pixel> grid_;  // the grid of an image larger than 1 x 1
    Pixel* pixels_;           // grid_, or &single_ for a 1 x 1 image
    Pixel single_;            // the grid of a 1 x 1 image, so that construction never allocates
};

// 32-bit integer power that wraps on overflow; an exponent of 0 or below gives 1.
std::int32_t IntegerPower(std::int32_t base, std::int32_t exponent);

}  // namespace zoro
