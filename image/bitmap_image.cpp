/*
 * Manages the image's pixel storage and its resolution. Pixels live in a heap grid when the image
 * is larger than 1 x 1 and in the member single_ otherwise, and pixels_ points at whichever one is
 * current. ReplaceGrid swaps in a new grid, and Resize builds on it and then whitens every pixel.
 * Resolution is held in pixels per metre and converted to and from dots per inch through
 * TruncateToInt32.
 */
#include "image/bitmap_image.h"

#include <cmath>
#include <utility>

#include "platform/platform.h"

namespace zoro {

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kInchesPerMetre = 39.37007874015748;

// Truncates toward zero, saturating where the value leaves the 32-bit range.
std::int32_t TruncateToInt32(double value) {
    // NaN compares false against both bounds below, so it has to be caught first.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

BitmapImage::BitmapImage() noexcept : pixels_(&single_), single_(kWhite) {}

BitmapImage::~BitmapImage() = default;

void BitmapImage::ReleaseGrid() {
    grid_.reset();
    pixels_ = &single_;
}

std::int32_t BitmapImage::PaletteSize() const {
    // For example, depth 1 gives 2, depth 8 gives 256, and both 24 and 32 give 16777216.
    return IntegerPower(2, format_.depth == 32 ? 24 : format_.depth);
}

bool BitmapImage::StorePixel(std::int32_t x, std::int32_t y, Pixel pixel) {
    if (x < 0 || x >= format_.width || y < 0 || y >= format_.height) {
        return false;
    }
    Row(y)[x] = pixel;
    return true;
}

bool BitmapImage::ReplaceGrid(std::int32_t newWidth, std::int32_t newHeight) {
    if (newWidth < 1 || newHeight < 1) {
        return false;
    }
    // The product is taken in 64 bits, so 65536 x 65536 = 2^32 reaches the limit check instead of
    // wrapping.
    const std::int64_t count = std::int64_t{newWidth} * newHeight;
    if (count > kMaxPixelCount) {
        return false;
    }
    OwnedArray<Pixel> grid;
    // A 1 x 1 image allocates nothing; grid stays null and pixels_ falls back to single_.
    if (count > 1) {
        // The new grid is allocated before the old one goes, so a refusal changes nothing.
        grid.reset(
            static_cast<Pixel*>(AllocateGrid(static_cast<std::size_t>(count) * sizeof(Pixel))));
        if (grid == nullptr) {
            return false;
        }
    }
    ReleaseGrid();
    grid_ = std::move(grid);
    pixels_ = grid_ != nullptr ? grid_.get() : &single_;
    format_.width = newWidth;
    format_.height = newHeight;
    return true;
}

bool BitmapImage::Resize(std::int32_t newWidth, std::int32_t newHeight) {
    if (!ReplaceGrid(newWidth, newHeight)) {
        return false;
    }
    const std::size_t count =
        static_cast<std::size_t>(format_.width) * static_cast<std::size_t>(format_.height);
    for (std::size_t i = 0; i < count; ++i) {
        pixels_[i] = kWhite;
    }
    return true;
}

void BitmapImage::SetResolutionDpi(std::int32_t horizontal, std::int32_t vertical) {
    // For example, 96 dpi times 39.37 is 3779.53, which truncates to 3779. That reads back as 3779
    // x 0.0254 = 95.99, which is 95.
    format_.xPelsPerMeter = TruncateToInt32(horizontal * kInchesPerMetre);
    format_.yPelsPerMeter = TruncateToInt32(vertical * kInchesPerMetre);
}

std::int32_t BitmapImage::HorizontalDpi() {
    if (format_.xPelsPerMeter == 0) {
        // The default is written into format_, so this query changes what XPelsPerMeter and the
        // writer see afterwards.
        format_.xPelsPerMeter = 3780;
    }
    return TruncateToInt32(format_.xPelsPerMeter * kMetresPerInch);
}

std::int32_t BitmapImage::VerticalDpi() {
    if (format_.yPelsPerMeter == 0) {
        format_.yPelsPerMeter = 3780;
    }
    return TruncateToInt32(format_.yPelsPerMeter * kMetresPerInch);
}

std::int32_t IntegerPower(std::int32_t base, std::int32_t exponent) {
    // Square and multiply; arithmetic modulo 2^32 gives the same wrapped result as
    // multiplying `exponent` times.
    std::uint32_t result = 1;
    std::uint32_t factor = static_cast<std::uint32_t>(base);
    // For example, base 3 with exponent 5 multiplies result by 3 and then by 81, giving 243. An
    // exponent of 0 or below skips the loop.
    for (std::int32_t rest = exponent; rest > 0; rest >>= 1) {
        if (rest & 1) {
            result *= factor;
        }
        factor *= factor;
    }
    return static_cast<std::int32_t>(result);
}

}  // namespace zoro
