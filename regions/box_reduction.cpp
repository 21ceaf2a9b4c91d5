/*
 * Shrinks rows of 3- or 4-channel bytes by box averaging: each output pixel is the rounded mean of
 * a cell of input pixels. Cells are factor x factor blocks (the last ones shorter), or, when
 * scaled to a given size, the input columns and rows whose centres fall in them. Add and
 * AddRepeated sum bytes into row_, one 16-bit total per column and channel. RowDone ends each
 * input row, and every 257 rows Fold moves the totals into 64-bit per-cell sums. Emit turns the
 * totals and sums into one output row and resets both. Allocate must come before any Add.
 * CountOpaque marks input without alpha whose picture spans columns first to end, with zeros
 * around it.
 */
#include "regions/box_reduction.h"

#include <algorithm>
#include <cstring>

#include "bmp/row_layouts.h"

#ifdef ZORO_BYTE_SHUFFLE
#include <immintrin.h>
#endif

namespace zoro {

namespace {

// 257 rows of 255 are the most a 16-bit sum holds.
constexpr std::int32_t kRowsPerFold = 257;

// Cells under this many pixels divide by a multiplication, exact for every sum they can
// hold: (2s + n) * ceil(2^32 / 2n) >> 32 is floor((2s + n) / 2n) while (2s + n) * 2n < 2^32.
constexpr std::uint64_t kSmallCell = 2048;

// The cell of position `x` of `size` among `cells`: the one its centre falls in.
std::int64_t ScaledCell(std::int64_t x, std::int64_t size, std::int64_t cells) {
    const std::uint64_t twice = 2 * static_cast<std::uint64_t>(size);
    const std::uint64_t scaled =
        (2 * static_cast<std::uint64_t>(x) + 1) * static_cast<std::uint64_t>(cells);
    // The cell is ceil((2x + 1) * cells / 2size) - 1. For size 10, cells 3 and x 3, that is (21 +
    // 19) / 20 - 1 = 1, and the centre 3.5 of 10 does fall in cell 1. A centre exactly on a
    // boundary goes to the cell before it.
    return static_cast<std::int64_t>((scaled + twice - 1) / twice) - 1;
}

}  // namespace

std::int64_t ReducedSide(std::int64_t size, std::int32_t factor) {
    // Rounds up: size 10 at factor 4 gives 3. A factor below 1 gives 0.
    return factor < 1 ? 0 : (size + factor - 1) / factor;
}

void FitInside(std::int32_t width, std::int32_t height, std::int32_t maxWidth,
               std::int32_t maxHeight, std::int32_t& fitWidth, std::int32_t& fitHeight) {
    fitWidth = width;
    fitHeight = height;
    // A picture that already fits is left as it is, even when it is smaller than the bounds.
    if (width <= maxWidth && height <= maxHeight) {
        return;
    }
    // The side whose bound is the tighter, width / maxWidth against height / maxHeight.
    const auto share = [](std::int64_t side, std::int64_t bound, std::int64_t other) {
        // side * bound / other, rounded half up. Fitting 1000 x 500 into 300 x 300 gives height
        // (300000 + 1000) / 2000 = 150.
        const std::int64_t rounded = (2 * side * bound + other) / (2 * other);
        return static_cast<std::int32_t>(std::max<std::int64_t>(rounded, 1));
    };
    // Compares width / maxWidth with height / maxHeight by cross-multiplying in 64 bits; on a tie
    // the width is bound.
    if (std::int64_t{width} * maxHeight >= std::int64_t{height} * maxWidth) {
        fitWidth = maxWidth;
        fitHeight = share(height, maxWidth, width);
    } else {
        fitHeight = maxHeight;
        fitWidth = share(width, maxHeight, height);
    }
}

BoxReduction::BoxReduction(std::int32_t width, std::int32_t height,
                           const Reduction& reduction) noexcept
    : width_(width), height_(height), factor_(reduction.factor) {
    outWidth_ = reduction.Scaled() ? reduction.width
                                   : static_cast<std::int32_t>(ReducedSide(width, factor_));
    outHeight_ = reduction.Scaled() ? reduction.height
                                    : static_cast<std::int32_t>(ReducedSide(height, factor_));
    if (reduction.Scaled()) {
        // A factor of 0 tells Allocate and CellRow to use ScaledCell.
        factor_ = 0;
    }
}

bool BoxReduction::Allocate() noexcept {
    const auto cells = static_cast<std::size_t>(outWidth_);
    edges_ = AllocateOwned<std::int32_t>(cells + 1);
    sums_ = AllocateOwned<std::uint64_t>(4 * cells);
    if (edges_ == nullptr || sums_ == nullptr) {
        return false;
    }
    // sums_ keeps four entries per cell whatever the channel count, so EmitCells can copy them as
    // a block.
    std::fill(sums_.get(), sums_.get() + 4 * cells, 0);
    edges_[0] = 0;
    std::int32_t cell = 0;
    for (std::int32_t x = 0; x < width_; ++x) {
        const std::int64_t of = factor_ > 0 ? x / factor_ : ScaledCell(x, width_, outWidth_);
        // Each cell before x's own ends at x. Width 10 at factor 4 sets edges 0, 4, 8, and then 10
        // from the loop below.
        for (; cell < of; ++cell) {
            edges_[static_cast<std::size_t>(cell) + 1] = x;
        }
    }
    // Cells after the last column's cell all end at width_.
    for (; cell < outWidth_; ++cell) {
        edges_[static_cast<std::size_t>(cell) + 1] = width_;
    }
    return true;
}

std::int32_t BoxReduction::CellRow(std::int32_t j) const {
    // The output row that input row j adds to, counted the same way as columns.
    return static_cast<std::int32_t>(factor_ > 0 ? j / factor_
                                                 : ScaledCell(j, height_, outHeight_));
}

bool BoxReduction::EnsureRow(std::int32_t channels) noexcept {
    // The accumulator is made at the first Add, and its channel count is set by that first call.
    if (row_ == nullptr) {
        channels_ = channels;
        const std::size_t size =
            static_cast<std::size_t>(width_) * static_cast<std::size_t>(channels);
        row_ = AllocateOwned<std::uint16_t>(size);
        if (row_ == nullptr) {
            return false;
        }
        std::fill(row_.get(), row_.get() + size, 0);
    }
    return true;
}

bool BoxReduction::Add(const std::uint8_t* bytes, std::int32_t channels, std::int32_t column,
                       std::int32_t count) noexcept {
    if (!EnsureRow(channels)) {
        return false;
    }
    // The rows that received pixels give OpaquePixels the height of the picture part.
    rowHasPixels_ = rowHasPixels_ || count > 0;
    AddBytes(bytes, static_cast<std::size_t>(count) * static_cast<std::size_t>(channels),
             row_.get() + std::int64_t{column} * channels);
    return true;
}

bool BoxReduction::AddRepeated(const std::uint8_t* pixel, std::int32_t channels,
                               std::int32_t column, std::int32_t count) noexcept {
    if (!EnsureRow(channels)) {
        return false;
    }
    rowHasPixels_ = rowHasPixels_ || count > 0;
    std::uint16_t* at = row_.get() + std::int64_t{column} * channels;
    for (std::int32_t x = 0; x < count; ++x, at += channels) {
        for (std::int32_t c = 0; c < channels; ++c) {
            at[c] = static_cast<std::uint16_t>(at[c] + pixel[c]);
        }
    }
    return true;
}

void BoxReduction::RowDone() noexcept {
    rowsWithPixels_ += rowHasPixels_ ? 1 : 0;
    rowHasPixels_ = false;
    ++rowsInRow_;
    // 257 x 255 = 65535, so folding here keeps every column total within 16 bits.
    if (rowsInRow_ == kRowsPerFold) {
        Fold();
    }
}

void BoxReduction::CountOpaque(std::int32_t first, std::int32_t end) noexcept {
    opaque_ = true;
    opaqueFirst_ = first;
    opaqueEnd_ = end;
}

// The pixels of `cell` in the cell row that are the picture's, not zeros.
std::uint64_t BoxReduction::OpaquePixels(std::int32_t cell) const {
    // The cell's columns overlapping the opaque span, times the rows with pixels. For a cell of 4
    // to 8, a span of 6 to 20 and 3 rows, that is 2 x 3 = 6.
    const std::int32_t first = std::max(edges_[static_cast<std::size_t>(cell)], opaqueFirst_);
    const std::int32_t end = std::min(edges_[static_cast<std::size_t>(cell) + 1], opaqueEnd_);
    return first < end ? static_cast<std::uint64_t>(end - first) *
                             static_cast<std::uint64_t>(rowsWithPixels_)
                       : 0;
}

namespace {

// The columns of each cell added to its sums; the columns cleared as they are read.
template <std::size_t kChannels>
void FoldColumns(std::uint16_t* column, const std::int32_t* edges, std::int32_t cells,
                 std::uint64_t* sums) {
    for (std::int32_t cell = 0; cell < cells; ++cell, sums += 4) {
        std::uint64_t sum[kChannels] = {};
        // edges are contiguous from 0, so column simply moves through the row cell after cell.
        for (std::int32_t x = edges[cell]; x < edges[cell + 1]; ++x, column += kChannels) {
            for (std::size_t c = 0; c < kChannels; ++c) {
                sum[c] += column[c];
                column[c] = 0;
            }
        }
        for (std::size_t c = 0; c < kChannels; ++c) {
            sums[c] += sum[c];
        }
    }
}

}  // namespace

// The column sums into their cells' sums, and the row cleared.
void BoxReduction::Fold() noexcept {
    rowsInSums_ += rowsInRow_;
    rowsInRow_ = 0;
    if (row_ == nullptr) {
        // The rows still count toward n, as zeros.
        return;  // only zeros so far
    }
    if (channels_ == 3) {
        FoldColumns<3>(row_.get(), edges_.get(), outWidth_, sums_.get());
    } else {
        FoldColumns<4>(row_.get(), edges_.get(), outWidth_, sums_.get());
    }
}

namespace {

// Means rounded half up, by a multiplication for cells of one size after another.
class Means {
  public:
    std::uint8_t Of(std::uint64_t sum, std::uint64_t n) {
        // floor((2s + n) / 2n) is s / n rounded half up: sum 5 over n 2 gives 12 / 4 = 3.
        const std::uint64_t twice = 2 * sum + n;
        // For n of 2048 or more, (2s + n) * 2n can reach 1022n^2 and pass 2^32, so this path
        // divides directly.
        if (n >= kSmallCell) {
            return static_cast<std::uint8_t>(twice / (2 * n));
        }
        if (n != multiplierOf_) {
            multiplierOf_ = n;
            // The multiplier is ceil(2^32 / 2n), cached because neighbouring cells are usually the
            // same size. For n 2, it is 2^30, and 12 * 2^30 >> 32 = 3.
            multiplier_ = ((std::uint64_t{1} << 32) + 2 * n - 1) / (2 * n);
        }
        return static_cast<std::uint8_t>((twice * multiplier_) >> 32);
    }

  private:
    std::uint64_t multiplierOf_ = 0;
    std::uint64_t multiplier_ = 0;
};

}  // namespace

// The cells' means from their columns, and from their sums where rows were folded before;
// both are cleared.
template <std::size_t kChannels>
void BoxReduction::EmitCells(Pixel* out, bool folded) noexcept {
    const auto rows = static_cast<std::uint64_t>(rowsInSums_);
    // Without an alpha of its own, a cell with no zeros in it is opaque.
    const bool allOpaque =
        opaque_ && opaqueFirst_ == 0 && opaqueEnd_ == width_ && rowsWithPixels_ == rowsInSums_;
    // Without alpha, only the colours are averaged. Since the zeros are in n, the colours shrink
    // by the same share as the alpha.
    const std::size_t colours = opaque_ ? 3 : kChannels;
    std::uint16_t* column = row_.get();
    Means means;
    for (std::int32_t cell = 0; cell < outWidth_; ++cell) {
        std::uint64_t sum[4] = {};
        std::uint64_t* folds = sums_.get() + 4 * static_cast<std::size_t>(cell);
        if (folded) {
            std::copy(folds, folds + 4, sum);
            std::fill(folds, folds + 4, 0);
        }
        const std::int32_t first = edges_[static_cast<std::size_t>(cell)];
        const std::int32_t end = edges_[static_cast<std::size_t>(cell) + 1];
        // row_ stays null when nothing was ever added; only the folded sums count then.
        for (std::int32_t x = first; column != nullptr && x < end; ++x, column += kChannels) {
            for (std::size_t c = 0; c < kChannels; ++c) {
                sum[c] += column[c];
            }
        }
        // n counts every pixel of the cell, added or zero: rows times columns, so 2 x 2 gives 4.
        const std::uint64_t n = rows * static_cast<std::uint64_t>(end - first);
        std::uint8_t mean[4] = {0, 0, 0, 255};
        for (std::size_t c = 0; c < colours; ++c) {
            mean[c] = means.Of(sum[c], n);
        }
        if (opaque_ && !allOpaque) {
            mean[3] = means.Of(255 * OpaquePixels(cell), n);
        }
        out[cell] = Pixel{mean[0], mean[1], mean[2], mean[3]};
    }
    if (column != nullptr) {
        // column has reached width_ * kChannels, so the whole row is cleared for the next cell
        // row.
        std::fill(row_.get(), column, 0);
    }
}

void BoxReduction::Emit(Pixel* out) noexcept {
    // Read before the unfolded rows are added, so the sums are copied only when a Fold happened in
    // this cell row.
    const bool folded = rowsInSums_ > 0;
    rowsInSums_ += rowsInRow_;
    rowsInRow_ = 0;
    if (channels_ == 3) {
        EmitCells<3>(out, folded);
    } else {
        EmitCells<4>(out, folded);
    }
    // The counts restart for the next cell row.
    rowsInSums_ = 0;
    rowsWithPixels_ = 0;
}

namespace portable {

void AddBytes(const std::uint8_t* bytes, std::size_t count, std::uint16_t* sums) {
    for (std::size_t i = 0; i < count; ++i) {
        sums[i] = static_cast<std::uint16_t>(sums[i] + bytes[i]);
    }
}

}  // namespace portable

namespace {

#ifdef ZORO_BYTE_SHUFFLE
// Sixteen bytes widened to 16 bits and added; returns how many were done.
__attribute__((target("ssse3"))) std::size_t AddSixteenAtATime(const std::uint8_t* bytes,
                                                               std::size_t count,
                                                               std::uint16_t* sums) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        auto* low = reinterpret_cast<__m128i*>(sums + i);
        auto* high = reinterpret_cast<__m128i*>(sums + i + 8);
        // unpacklo widens bytes 0 to 7 and unpackhi bytes 8 to 15 into 16-bit lanes. The adds wrap
        // just as the portable cast does.
        _mm_storeu_si128(low,
                         _mm_add_epi16(_mm_loadu_si128(low), _mm_unpacklo_epi8(sixteen, zero)));
        _mm_storeu_si128(high,
                         _mm_add_epi16(_mm_loadu_si128(high), _mm_unpackhi_epi8(sixteen, zero)));
    }
    return i;
}
#endif

}  // namespace

void AddBytes(const std::uint8_t* bytes, std::size_t count, std::uint16_t* sums) {
#ifdef ZORO_BYTE_SHUFFLE
    // ByteShuffle() is checked at run time. For count 40, 32 bytes go sixteen at a time and the
    // remaining 8 go through the portable loop.
    if (ByteShuffle()) {
        const std::size_t done = AddSixteenAtATime(bytes, count, sums);
        bytes += done;
        sums += done;
        count -= done;
    }
#endif
    portable::AddBytes(bytes, count, sums);
}

}  // namespace zoro
