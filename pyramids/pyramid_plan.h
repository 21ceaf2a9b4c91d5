// The consumer of the row pass that makes every level of a pyramid as the picture's rows go
// by, bottom row first.
//
// Each level keeps a band of rows, a tile row and its overlaps, in a ring; a level's row is
// made from two rows of the level below as soon as the upper of them arrives, each pixel the
// mean of its 2 x 2 cell rounded half up (a cell cut at an edge over the pixels it holds),
// and handed to the level above it. When the top row of a tile row arrives, its tiles are
// complete and go to the tile writer. Memory is the bands: about 2 x (tileSize + 2 x
// overlap) rows of the picture's width, summed over the levels.
#pragma once

#include <cstdint>
#include <vector>

#include "image/pixel.h"
#include "platform/platform.h"
#include "pyramids/pyramid_layout.h"
#include "pyramids/tile_encoder.h"
#include "regions/row_pass.h"

namespace zoro {

class PyramidPlan final : public RowConsumer {
  public:
    // `alpha`: the source has an alpha of its own; otherwise its pixels are opaque. Google
    // tiles are padded with `background`.
    PyramidPlan(const PyramidShape& shape, bool alpha, Pixel background,
                TileWriter& writer) noexcept;

    // The levels' bands; false without memory.
    bool Allocate() noexcept;

    bool Needs() const override { return going_ && next_ >= 0; }
    std::int32_t FirstX() const override { return 0; }
    std::int32_t LastX() const override { return shape_.width - 1; }
    std::int32_t FirstY() const override { return 0; }
    std::int32_t LastY() const override { return shape_.height - 1; }
    void TakeRow(const PassRow& row) noexcept override;

    // Every tile was handed to the writer, which took it.
    bool Done() const { return going_ && next_ < 0; }

  private:
    struct Level {
        std::int32_t index = 0;
        LevelSize size{};
        std::int32_t bandRows = 0;
        OwnedArray<Pixel> band;  // row y at y % bandRows

        Pixel* Row(std::int32_t y) const {
            return band.get() +
                   static_cast<std::size_t>(y % bandRows) * static_cast<std::size_t>(size.width);
        }
    };

    // Row `y` of level `level` is in its band: tiles it completes are written and the
    // level above it gets its row where `y` makes one.
    void Added(std::size_t level, std::int32_t y) noexcept;
    void WriteTileRow(const Level& level, std::int32_t tileRow) noexcept;
    void Reduce(const Level& below, std::int32_t y, Level& above) const;

    PyramidShape shape_;
    bool alpha_;
    Pixel background_;
    std::int32_t firstLevel_;  // the first the layout writes; those before it are not made
    TileWriter* writer_;
    std::vector<Level> levels_;  // by index: 0 is 1 x 1, the last the picture
    std::vector<const Pixel*> tileRows_;
    std::int32_t next_ = 0;  // the picture row awaited; -1 once all are in
    bool going_ = true;
};

}  // namespace zoro
