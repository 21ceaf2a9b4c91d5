/*
 * Builds the pyramid bottom-up as picture rows arrive from the last to the first. TakeRow copies
 * each row into the deepest level's band. Added writes any tile row that the row completes and, on
 * even rows, reduces the pair into the level above and recurses there. Because rows come bottom
 * first, a tile row is complete when its top row arrives. going_ turns false once the writer
 * refuses a tile, which stops all further writing and reducing and makes Needs false.
 */
#include "pyramids/pyramid_plan.h"

#include <algorithm>
#include <new>

namespace zoro {

PyramidPlan::PyramidPlan(const PyramidShape& shape, bool alpha, Pixel background,
                         TileWriter& writer) noexcept
    : shape_(shape),
      alpha_(alpha),
      background_(background),
      firstLevel_(FirstLevel(shape)),
      writer_(&writer),
      next_(shape.height - 1) {}

bool PyramidPlan::Allocate() noexcept {
    try {
        const std::int32_t deepest = DeepestLevel(shape_);
        levels_.resize(static_cast<std::size_t>(deepest) + 1);
        tileRows_.reserve(static_cast<std::size_t>(shape_.tileSize + 2 * shape_.overlap));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Levels before firstLevel_ stay in levels_ without a band and are never touched.
    for (auto i = static_cast<std::size_t>(firstLevel_); i < levels_.size(); ++i) {
        Level& level = levels_[i];
        level.index = static_cast<std::int32_t>(i);
        level.size = SizeOfLevel(shape_, level.index);
        // A tile row with its overlaps, and at least the two rows a 2 x 2 cell takes.
        level.bandRows = std::min(std::max(shape_.tileSize + 2 * shape_.overlap, 2),
                                  std::max(level.size.height, 2));
        level.band = AllocateOwned<Pixel>(static_cast<std::size_t>(level.bandRows) *
                                          static_cast<std::size_t>(level.size.width));
        if (level.band == nullptr) {
            return false;
        }
    }
    return true;
}

void PyramidPlan::TakeRow(const PassRow& row) noexcept {
    // Rows other than the awaited one are ignored, so the plan relies on the pass delivering rows
    // in descending order.
    if (!Needs() || row.y != next_ || row.pixels == nullptr) {
        return;
    }
    Level& deepest = levels_.back();
    Pixel* to = deepest.Row(row.y);
    // row.pixels starts at column row.firstX, so the offset picks out columns 0 to width - 1.
    std::copy(row.pixels + (0 - row.firstX), row.pixels + (shape_.width - row.firstX), to);
    // Without a source alpha, the copied alpha is forced to 255 so every level and tile is opaque.
    if (!alpha_) {
        for (std::int32_t x = 0; x < shape_.width; ++x) {
            to[x].alpha = 255;
        }
    }
    Added(levels_.size() - 1, row.y);
    --next_;
}

void PyramidPlan::Added(std::size_t index, std::int32_t y) noexcept {
    Level& level = levels_[index];
    // The tile row whose top row this is, if any.
    const std::int32_t tileRow = y == 0 ? 0
                                 : (y + shape_.overlap) % shape_.tileSize == 0
                                     ? (y + shape_.overlap) / shape_.tileSize
                                     : -1;
    if (tileRow >= 0 && tileRow < TilesAlong(level.size.height, shape_.tileSize)) {
        WriteTileRow(level, tileRow);
    }
    // At an even y both rows of the cell are in: y + 1 arrived earlier, or y is the last row of a
    // level with an odd height.
    if (going_ && static_cast<std::int32_t>(index) > firstLevel_ && y % 2 == 0) {
        Level& above = levels_[index - 1];
        Reduce(level, y, above);
        Added(index - 1, y / 2);
    }
}

void PyramidPlan::WriteTileRow(const Level& level, std::int32_t tileRow) noexcept {
    const std::int32_t columns = TilesAlong(level.size.width, shape_.tileSize);
    for (std::int32_t column = 0; going_ && column < columns; ++column) {
        const TileRect rect = TileOf(shape_, level.size, column, tileRow);
        tileRows_.clear();
        for (std::int32_t j = 0; j < rect.height; ++j) {
            tileRows_.push_back(level.Row(rect.top + j) + rect.left);
        }
        const bool padded = shape_.layout == PyramidLayout::kGoogle;
        going_ = writer_->Write({level.index, column, tileRow, rect, tileRows_.data(),
                                 padded ? shape_.tileSize : rect.width,
                                 padded ? shape_.tileSize : rect.height, background_});
    }
}

namespace {

// The mean of `n` pixels' channels, rounded half up.
Pixel MeanOf(const std::uint32_t (&sum)[4], std::uint32_t n) {
    // (2s + n) / (2n) rounds half up: a sum of 6 over 4 pixels gives 2, and a sum of 5 gives 1.
    const auto mean = [n](std::uint32_t s) {
        return static_cast<std::uint8_t>((2 * s + n) / (2 * n));
    };
    return Pixel{mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])};
}

void Add(std::uint32_t (&sum)[4], const Pixel& p) {
    sum[0] += p.blue;
    sum[1] += p.green;
    sum[2] += p.red;
    sum[3] += p.alpha;
}

}  // namespace

// Row y / 2 of `above` from rows y and y + 1 of `below`, each pixel the mean of its cell:
// whole cells of four first, then a last column or a lone last row of cells of two or one.
void PyramidPlan::Reduce(const Level& below, std::int32_t y, Level& above) const {
    const Pixel* top = below.Row(y);
    const Pixel* bottom = y + 1 < below.size.height ? below.Row(y + 1) : nullptr;
    Pixel* out = above.Row(y / 2);
    const std::int32_t pairs = below.size.width / 2;
    std::int32_t i = 0;
    if (bottom != nullptr) {
        for (; i < pairs; ++i) {
            std::uint32_t sum[4] = {};
            Add(sum, top[2 * i]);
            Add(sum, top[2 * i + 1]);
            Add(sum, bottom[2 * i]);
            Add(sum, bottom[2 * i + 1]);
            out[i] = MeanOf(sum, 4);
        }
    }
    // When the lower level's width is odd, the last cell holds 2 pixels, or only 1 on a lone last
    // row.
    for (; i < above.size.width; ++i) {
        std::uint32_t sum[4] = {};
        std::uint32_t n = 0;
        for (const Pixel* row : {top, bottom}) {
            for (std::int32_t x = 2 * i;
                 row != nullptr && x < std::min(2 * i + 2, below.size.width); ++x) {
                Add(sum, row[x]);
                ++n;
            }
        }
        out[i] = MeanOf(sum, n);
    }
}

}  // namespace zoro
