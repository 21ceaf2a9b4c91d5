// A rectangle's rows summed into cells as they arrive, bottom row first, and each row of
// cells given as means once its top row is in.
//
// Memory is one row of the rectangle's width: the rows of a cell are summed column by
// column in 16 bits (the bytes as they come: three a pixel for stored 24-bit rows, four for
// pixels), and folded into the cells' 64-bit sums every 257 rows and at each cell's end, so
// no cell is too large to sum. Each mean is rounded half up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/pixel.h"
#include "platform/platform.h"
#include "regions/region_request.h"

namespace zoro {

// The output's size along one side of `size` pixels.
std::int64_t ReducedSide(std::int64_t size, std::int32_t factor);

// The size of a picture of `width` x `height` fitted inside `maxWidth` x `maxHeight` with
// its aspect kept: the side that meets its bound takes it, the other its share rounded half
// up, at least 1. A picture inside the bounds keeps its own size.
void FitInside(std::int32_t width, std::int32_t height, std::int32_t maxWidth,
               std::int32_t maxHeight, std::int32_t& fitWidth, std::int32_t& fitHeight);

class BoxReduction {
  public:
    // Cells of a rectangle of `width` x `height` as `reduction` makes them; OutWidth and
    // OutHeight must not pass the rectangle's size.
    BoxReduction(std::int32_t width, std::int32_t height, const Reduction& reduction) noexcept;

    std::int32_t OutWidth() const { return outWidth_; }
    std::int32_t OutHeight() const { return outHeight_; }

    // The cells' column edges and sums; false without memory.
    bool Allocate() noexcept;

    // The row of cells that rectangle row `j` (0 at the top) falls in, and whether `j` is
    // that cell row's top one, which ends it.
    std::int32_t CellRow(std::int32_t j) const;
    bool EndsCell(std::int32_t j) const { return j == 0 || CellRow(j - 1) != CellRow(j); }

    // Adds `count` pixels of the current row from rectangle column `column`: `bytes` holds
    // `channels` bytes a pixel (3: stored blue, green, red; 4: Pixels). Every row takes the
    // same channels. False without memory.
    bool Add(const std::uint8_t* bytes, std::int32_t channels, std::int32_t column,
             std::int32_t count) noexcept;
    // The same pixel into `count` columns from `column`.
    bool AddRepeated(const std::uint8_t* pixel, std::int32_t channels, std::int32_t column,
                     std::int32_t count) noexcept;
    // The current row is complete; columns nothing was added to count as zeros.
    void RowDone() noexcept;

    // For a picture without alpha: from now on each mean's alpha is that of 255 in the
    // columns `first` to one before `end` of the rows pixels were added to, and of 0 in
    // the rest (zeros outside the picture).
    void CountOpaque(std::int32_t first, std::int32_t end) noexcept;

    // The means of the cell row just ended into OutWidth pixels (alpha 255 for three
    // channels), and the sums cleared for the next.
    void Emit(Pixel* out) noexcept;

  private:
    bool EnsureRow(std::int32_t channels) noexcept;
    void Fold() noexcept;
    template <std::size_t kChannels>
    void EmitCells(Pixel* out, bool folded) noexcept;
    std::uint64_t OpaquePixels(std::int32_t cell) const;

    std::int32_t width_;
    std::int32_t height_;
    std::int32_t factor_;
    std::int32_t outWidth_;
    std::int32_t outHeight_;
    std::int32_t channels_ = 4;
    std::int64_t rowsInSums_ = 0;  // rows folded into sums_ for the cell row
    std::int32_t rowsInRow_ = 0;   // rows summed in row_ since the last fold
    bool opaque_ = false;
    std::int32_t opaqueFirst_ = 0;
    std::int32_t opaqueEnd_ = 0;
    bool rowHasPixels_ = false;
    std::int64_t rowsWithPixels_ = 0;  // of the cell row
    OwnedArray<std::int32_t> edges_;   // OutWidth + 1 column edges, the first 0
    OwnedArray<std::uint64_t> sums_;   // four a cell
    OwnedArray<std::uint16_t> row_;    // channels_ a column
};

// Adds `count` bytes to as many 16-bit sums. With SSSE3 sixteen bytes at a time; the tests
// hold that to the portable loop.
void AddBytes(const std::uint8_t* bytes, std::size_t count, std::uint16_t* sums);

namespace portable {
void AddBytes(const std::uint8_t* bytes, std::size_t count, std::uint16_t* sums);
}  // namespace portable

}  // namespace zoro
